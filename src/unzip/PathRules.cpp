/*
 * Decides from the text of a path alone where a member may be written and whether a link may be
 * created; nothing here looks at the file system. The three public functions share withoutDrive(),
 * and two of them walk the parts given by split(). Only "/" separates components, so a backslash
 * stays part of a name.
 */
#include "unzip/PathRules.h"

#include "unzip/Error.h"

namespace kiri::unzip {

namespace {

// The parts are views into `path`, which must outlive them. Empty parts are kept: "a//b" gives
// "a", "", "b", and an empty path gives one empty part, so callers skip them.
std::vector<std::string_view> split(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            slash = path.size();
        }
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

std::string_view withoutDrive(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        path.remove_prefix(2);
    }
    return path;
}

} // namespace

// "C:/a/./b" gives "a" and "b". The result is empty when nothing is left, as for "/".
std::vector<std::string> safeComponents(std::string_view memberPath) {
    std::vector<std::string> components;
    for (std::string_view part : split(withoutDrive(memberPath))) {
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            throw MemberError("path with \"..\" refused");
        }
        components.emplace_back(part);
    }
    return components;
}

std::string safeFileName(std::string_view memberPath) {
    std::string_view path = withoutDrive(memberPath);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    std::string_view name = path.substr(path.rfind('/') + 1);
    if (name.empty() || name == "." || name == "..") {
        throw MemberError("no usable file name");
    }
    return std::string(name);
}

bool linkStaysInside(const std::vector<std::string>& linkDirectory, std::string_view linkTarget) {
    if (linkTarget.empty() || linkTarget.front() == '/' || withoutDrive(linkTarget) != linkTarget) {
        return false;
    }
    // ".." is allowed only at the front, where it climbs the link's own
    // directories (real directories: extraction never goes through a link).
    // A ".." after a name could climb out of whatever that name is a link to.
    std::size_t climbs = 0;
    bool descended = false;
    for (std::string_view part : split(linkTarget)) {
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            // With the link in a/b, "../../c" passes, while the third climb of "../../../c"
            // exceeds the depth of 2.
            if (descended || ++climbs > linkDirectory.size()) {
                return false;
            }
        } else {
            descended = true;
        }
    }
    return true;
}

} // namespace kiri::unzip
