// Writing members to disk without ever leaving the target directory.
//
// Paths are walked one component at a time with openat(O_NOFOLLOW), so a
// symbolic link anywhere below the target (one the archive made a moment ago
// or one that was already there) stops the walk instead of being followed.
// Data go to a temporary file in the final name's directory (unnamed where
// the file system allows, else under a hidden name of its own) and get the
// final name only after the size and CRC checks pass: a failed or killed
// member leaves nothing behind, and whatever was in the way (a file or a
// link) is replaced as a directory entry, never written through.
#include "lha/Archive.h"
#include "lha/Error.h"
#include "lha/archive/FileHandle.h"
#include "lha/archive/TemporaryFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdio.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kiri::lha {

namespace fs = std::filesystem;

namespace {

using Status = ExtractOutcome::Status;

ExtractOutcome outcome(Status status, fs::path written, std::string message) {
    return {status, std::move(written), std::move(message)};
}

struct RelativePath {
    std::vector<std::string> parts; // below the target, last one the member's own name
};

// The member's path made relative: leading "/" and a drive prefix ("C:")
// are dropped and "." parts ignored; a ".." part refuses the member.
std::optional<RelativePath> relativePath(const std::string& path, std::string& why) {
    RelativePath result;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            slash = path.size();
        }
        std::string part = path.substr(start, slash - start);
        start = slash + 1;
        if (result.parts.empty() && part.size() >= 2 && part[1] == ':' &&
            ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'))) {
            part.erase(0, 2);
        }
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            why = "refused: the path contains \"..\"";
            return std::nullopt;
        }
        result.parts.push_back(std::move(part));
    }
    if (result.parts.empty()) {
        why = "refused: empty name";
        return std::nullopt;
    }
    return result;
}

// Opens (and with `create` makes) each directory of `parts` below `root`,
// refusing to pass through a symbolic link or a non-directory.
FileHandle openDirectories(int root, const std::vector<std::string>& parts, std::size_t count,
                           bool create, std::string& why) {
    FileHandle current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    for (std::size_t i = 0; i < count && current.valid(); ++i) {
        const std::string& part = parts[i];
        int fd =
            ::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && create) {
            if (::mkdirat(current.get(), part.c_str(), 0755) != 0 && errno != EEXIST) {
                why = "cannot create directory " + part + ": " + errnoText(errno);
                return {};
            }
            fd = ::openat(current.get(), part.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0) {
            const int error = errno;
            struct stat st {};
            if (::fstatat(current.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                why = S_ISLNK(st.st_mode)
                          ? "refused: path component \"" + part + "\" is a symbolic link"
                          : "\"" + part + "\" is in the way and is not a directory";
            } else {
                why = "cannot open directory " + part + ": " + errnoText(error);
            }
            return {};
        }
        current = FileHandle(fd);
    }
    return current;
}

// A hidden name in the member's directory: ".kiri-" and sixteen
// hexadecimal digits.
constexpr std::string_view temporaryPrefix = ".kiri-";
constexpr std::size_t temporaryDigits = 16;

std::string temporaryName() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, ".kiri-%016llx", static_cast<unsigned long long>(random()));
    return name;
}

bool isTemporaryName(std::string_view name) {
    if (name.size() != temporaryPrefix.size() + temporaryDigits ||
        !name.starts_with(temporaryPrefix)) {
        return false;
    }
    const std::string_view digits = name.substr(temporaryPrefix.size());
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

mode_t fileMode(const Member& m) {
    if (m.unixMode) {
        return static_cast<mode_t>(*m.unixMode & 0777); // never set-id or sticky bits
    }
    return (m.dosAttributes & 0x01) ? 0444 : 0644;
}

mode_t directoryMode(const Member& m) {
    return m.unixMode ? static_cast<mode_t>(*m.unixMode & 0777) : 0755;
}

std::array<timespec, 2> times(const Member& m) {
    timespec mtime{static_cast<time_t>(m.mtime), 0};
    timespec atime = m.accessTime ? timespec{static_cast<time_t>(*m.accessTime), 0} : mtime;
    return {atime, mtime};
}

// Writes through a file descriptor; a full disk is reported with its reason.
class FdSink : public ByteSink {
public:
    explicit FdSink(int fd) : fd_(fd) {}
    void write(const std::uint8_t* data, std::size_t size) override {
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw MemberError("cannot write: " + errnoText(errno));
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }

private:
    int fd_;
};

// "name.txt" -> "name(1).txt"; a leading dot does not start an extension.
std::string numberedName(const std::string& name, int n) {
    const auto dot = name.rfind('.');
    const std::string suffix = "(" + std::to_string(n) + ")";
    if (dot == std::string::npos || dot == 0) {
        return name + suffix;
    }
    return name.substr(0, dot) + suffix + name.substr(dot);
}

bool exists(int dir, const std::string& name, struct stat* st = nullptr) {
    struct stat local {};
    return ::fstatat(dir, name.c_str(), st ? st : &local, AT_SYMLINK_NOFOLLOW) == 0;
}

// Moves `from` to `to` in `dir`: replacing what is there, or failing with
// EEXIST when `replace` is false.
int moveInto(int dir, const std::string& from, const std::string& to, bool replace) {
    if (replace) {
        return ::renameat(dir, from.c_str(), dir, to.c_str());
    }
    if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    // File systems without RENAME_NOREPLACE: link() fails on an existing name too.
    if (::linkat(dir, from.c_str(), dir, to.c_str(), 0) != 0) {
        return -1;
    }
    ::unlinkat(dir, from.c_str(), 0);
    return 0;
}

struct Placement {
    std::string name;     // the name to write under
    bool replace = false; // something is in the way and is to be replaced
    std::optional<ExtractOutcome> skip;
};

// Decides what happens when the member's name is taken.
Placement place(int dir, const std::string& leaf, const fs::path& shown, const Member& m,
                const ExtractOptions& options) {
    struct stat st {};
    if (!exists(dir, leaf, &st)) {
        return {leaf, false, std::nullopt};
    }
    const bool isDirectory = S_ISDIR(st.st_mode);
    switch (options.conflict) {
    case ConflictPolicy::RenameNew:
        for (int n = 1; n < 100000; ++n) {
            const std::string candidate = numberedName(leaf, n);
            if (!exists(dir, candidate)) {
                return {candidate, false, std::nullopt};
            }
        }
        return {leaf, false, outcome(Status::Failed, shown, "no free name for " + leaf)};
    case ConflictPolicy::Skip:
        return {leaf, false, outcome(Status::Skipped, shown, "already exists")};
    case ConflictPolicy::OverwriteIfNewer:
        if (m.mtime <= st.st_mtim.tv_sec) {
            return {leaf, false,
                    outcome(Status::Skipped, shown, "not newer than the existing file")};
        }
        break;
    case ConflictPolicy::Ask:
        if (!options.askOverwrite || !options.askOverwrite(shown)) {
            return {leaf, false, outcome(Status::Skipped, shown, "already exists")};
        }
        break;
    case ConflictPolicy::Overwrite:
        break;
    }
    if (isDirectory) {
        return {leaf, false, outcome(Status::Failed, shown, "a directory is in the way")};
    }
    return {leaf, true, std::nullopt};
}

// The process's umask as /proc tells it, without changing it (umask(2)
// would, for a moment, under the other threads); nullopt when unknown.
std::optional<mode_t> currentUmask() {
    std::unique_ptr<FILE, int (*)(FILE*)> status(std::fopen("/proc/self/status", "re"),
                                                 std::fclose);
    if (!status) {
        return std::nullopt;
    }
    char line[256];
    while (std::fgets(line, sizeof line, status.get())) {
        unsigned mask = 0;
        if (std::sscanf(line, "Umask: %o", &mask) == 1) {
            return static_cast<mode_t>(mask & 0777);
        }
    }
    return std::nullopt;
}

ExtractOutcome writeFile(const Archive& archive, const Member& m, int dir, const std::string& leaf,
                         const fs::path& shownDir, const ExtractOptions& options,
                         std::optional<mode_t> umask) {
    Placement where = place(dir, leaf, shownDir / leaf, m, options);
    if (where.skip) {
        return *where.skip;
    }
    const fs::path shown = shownDir / where.name;
    // Without a name until it is complete, where the file system allows;
    // made with the member's mode, which the umask may narrow.
    const mode_t mode = fileMode(m);
    TemporaryFile out = TemporaryFile::create(dir, temporaryName, mode | 0600);
    if (!out.valid()) {
        return outcome(Status::Failed, shown, "cannot create file: " + errnoText(errno));
    }
    // The temporary goes with `out`.
    const auto discard = [&](const std::string& why) {
        return outcome(Status::Failed, shown, why);
    };
    try {
        FdSink sink(out.fd());
        archive.extract(m, sink);
    } catch (const MemberError& e) {
        return discard(e.what());
    } catch (const std::exception& e) {
        return discard(m.path + ": " + e.what());
    }
    const auto stamps = times(m);
    // The mode is the member's whatever the umask: fchmod where the umask
    // took bits from it, or where the owner's bits were added above.
    const bool modeAsMade = umask && (mode & 0600) == 0600 && (mode & *umask) == 0;
    if ((!modeAsMade && ::fchmod(out.fd(), mode) != 0) ||
        ::futimens(out.fd(), stamps.data()) != 0) {
        return discard(m.path + ": cannot set attributes: " + errnoText(errno));
    }
    if (const int error = out.commit(where.name, where.replace); error != 0) {
        if (error == EEXIST) {
            return discard(m.path + ": appeared while extracting; left alone");
        }
        return discard(m.path + ": cannot rename into place: " + errnoText(error));
    }
    return outcome(Status::Extracted, shown, {});
}

// A stored link is made only when its target stays inside the target
// directory, judged from where the link itself lies.
bool linkStaysInside(const std::vector<std::string>& linkDir, const std::string& target) {
    if (target.empty() || target.front() == '/') {
        return false;
    }
    std::vector<std::string> stack = linkDir;
    std::size_t start = 0;
    while (start <= target.size()) {
        std::size_t slash = target.find('/', start);
        if (slash == std::string::npos) {
            slash = target.size();
        }
        const std::string part = target.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (stack.empty()) {
                return false;
            }
            stack.pop_back();
        } else {
            stack.push_back(part);
        }
    }
    return true;
}

ExtractOutcome writeLink(const Member& m, int dir, const std::string& leaf,
                         const std::vector<std::string>& linkDir, const fs::path& shownDir,
                         const ExtractOptions& options) {
    const fs::path shown = shownDir / leaf;
    if (!linkStaysInside(linkDir, m.linkTarget)) {
        return outcome(Status::Failed, shown,
                       m.path + ": refused: the symbolic link points outside the target (" +
                           m.linkTarget + ")");
    }
    Placement where = place(dir, leaf, shown, m, options);
    if (where.skip) {
        return *where.skip;
    }
    std::string temp;
    int rc = -1;
    for (int attempt = 0; attempt < 16 && rc != 0; ++attempt) {
        temp = temporaryName();
        rc = ::symlinkat(m.linkTarget.c_str(), dir, temp.c_str());
        if (rc != 0 && errno != EEXIST) {
            return outcome(Status::Failed, shown,
                           m.path + ": cannot create symbolic link: " + errnoText(errno));
        }
    }
    const auto stamps = times(m);
    ::utimensat(dir, temp.c_str(), stamps.data(), AT_SYMLINK_NOFOLLOW);
    if (moveInto(dir, temp, where.name, where.replace) != 0) {
        const int error = errno;
        ::unlinkat(dir, temp.c_str(), 0);
        return outcome(Status::Failed, shown, m.path + ": " + errnoText(error));
    }
    return outcome(Status::Extracted, shownDir / where.name, {});
}

FileHandle openTarget(const fs::path& targetDir, std::string& why) {
    std::error_code ec;
    fs::create_directories(targetDir, ec);
    FileHandle root(::open(targetDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) {
        why = "cannot open the target directory " + targetDir.string() + ": " + errnoText(errno);
    }
    return root;
}

// Gives a directory member its time and permissions; while other members
// may still be written into it, the owner keeps write access.
void finishDirectory(int fd, const Member& m, bool final) {
    mode_t mode = directoryMode(m);
    if (!final) {
        mode |= 0700;
    }
    ::fchmod(fd, mode);
    const auto stamps = times(m);
    ::futimens(fd, stamps.data());
}

// The target and the last directory written into, kept open from one member
// to the next of a run: members of one directory follow each other, and
// walking the path again for each cost most of a small member's time. A
// directory keeps the time it had (its own member has set it) however many
// files go in: the time is put back when the run moves on.
class DirectoryCache {
public:
    explicit DirectoryCache(fs::path target) : target_(std::move(target)) {}
    ~DirectoryCache() { leave(); }
    DirectoryCache(const DirectoryCache&) = delete;
    DirectoryCache& operator=(const DirectoryCache&) = delete;

    // The target directory, made if missing; -1 with `why` when it cannot be.
    int root(std::string& why) {
        if (!root_.valid()) {
            root_ = openTarget(target_, why);
            if (root_.valid()) {
                clearOrphans(root_.get());
            }
        }
        return root_.get();
    }

    // The directory of the first `count` parts below the target, made when
    // missing; -1 with `why` when it cannot be.
    int directory(const std::vector<std::string>& parts, std::size_t count, std::string& why) {
        if (dir_.valid() && count == parts_.size() &&
            std::equal(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(count),
                       parts_.begin())) {
            return dir_.get();
        }
        leave();
        const int top = root(why);
        if (top < 0) {
            return -1;
        }
        dir_ = openDirectories(top, parts, count, true, why);
        if (!dir_.valid()) {
            return -1;
        }
        clearOrphans(dir_.get());
        parts_.assign(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(count));
        keepTime_ = count > 0 && ::fstat(dir_.get(), &before_) == 0;
        return dir_.get();
    }

    const fs::path& target() const { return target_; }

    // The umask, read once for the run.
    std::optional<mode_t> umask() {
        if (!umaskRead_) {
            umask_ = currentUmask();
            umaskRead_ = true;
        }
        return umask_;
    }

    // After a symbolic link was made: the next member walks its path anew.
    void forget() { leave(); }

private:
    // Removes, the first time a run writes into a directory, the temporary
    // files that killed extractions left there: each writer holds an flock
    // on its own, so one that can be locked has no writer any more.
    void clearOrphans(int directory) {
        struct stat st {};
        if (::fstat(directory, &st) == 0 && cleared_.insert({st.st_dev, st.st_ino}).second) {
            TemporaryFile::removeOrphans(directory, isTemporaryName);
        }
    }

    void leave() {
        if (dir_.valid() && keepTime_) {
            const timespec stamps[2] = {before_.st_atim, before_.st_mtim};
            ::futimens(dir_.get(), stamps);
        }
        dir_ = FileHandle();
        parts_.clear();
        keepTime_ = false;
    }

    fs::path target_;
    FileHandle root_;
    std::vector<std::string> parts_;
    FileHandle dir_;
    bool keepTime_ = false;
    struct stat before_ {};
    std::set<std::pair<dev_t, ino_t>> cleared_;
    bool umaskRead_ = false;
    std::optional<mode_t> umask_;
};

ExtractOutcome extractDirectoryMember(const Member& m, int root, const RelativePath& rel,
                                      const fs::path& shown) {
    std::string why;
    FileHandle dir = openDirectories(root, rel.parts, rel.parts.size(), true, why);
    if (!dir.valid()) {
        return outcome(Status::Failed, shown, m.path + ": " + why);
    }
    finishDirectory(dir.get(), m, false);
    return outcome(Status::Extracted, shown, {});
}

ExtractOutcome extractMember(const Archive& archive, const Member& member,
                             const ExtractOptions& options, DirectoryCache& directories);
ExtractOutcome withoutPathPrefix(const Member& member, ExtractOutcome outcome);

} // namespace

// The outcome's message is about the member; the caller names it, so the
// member's path is not repeated in front.
ExtractOutcome extractToDirectory(const Archive& archive, const Member& member,
                                  const fs::path& targetDir, const ExtractOptions& options) {
    DirectoryCache directories(targetDir);
    return withoutPathPrefix(member, extractMember(archive, member, options, directories));
}

namespace {

ExtractOutcome withoutPathPrefix(const Member& member, ExtractOutcome outcome) {
    const std::string prefix = member.path + ": ";
    if (outcome.message.rfind(prefix, 0) == 0) {
        outcome.message.erase(0, prefix.size());
    }
    return outcome;
}

ExtractOutcome extractMember(const Archive& archive, const Member& member,
                             const ExtractOptions& options, DirectoryCache& directories) {
    const fs::path& targetDir = directories.target();
    if (member.isArchiveRoot()) {
        return outcome(Status::Skipped, {}, "the archive's root");
    }
    std::string why;
    auto rel = relativePath(member.path, why);
    if (!rel) {
        return outcome(Status::Failed, {}, member.path + ": " + why);
    }
    if (member.type == MemberType::Directory && !options.keepPaths) {
        return outcome(Status::Skipped, {}, "directory (paths are not kept)");
    }
    if (!options.keepPaths) {
        rel->parts.erase(rel->parts.begin(), rel->parts.end() - 1);
    }
    fs::path shown = targetDir;
    for (const std::string& part : rel->parts) {
        shown /= part;
    }
    const int root = directories.root(why);
    if (root < 0) {
        return outcome(Status::Failed, shown, why);
    }
    if (member.type == MemberType::Directory) {
        return extractDirectoryMember(member, root, *rel, shown);
    }
    const std::size_t dirCount = rel->parts.size() - 1;
    const int dir = directories.directory(rel->parts, dirCount, why);
    if (dir < 0) {
        return outcome(Status::Failed, shown, member.path + ": " + why);
    }
    const fs::path shownDir = shown.parent_path();
    const std::string& leaf = rel->parts.back();
    if (member.type == MemberType::Symlink) {
        const std::vector<std::string> linkDir(rel->parts.begin(), rel->parts.end() - 1);
        ExtractOutcome result = writeLink(member, dir, leaf, linkDir, shownDir, options);
        directories.forget();
        return result;
    }
    return writeFile(archive, member, dir, leaf, shownDir, options, directories.umask());
}

} // namespace

std::vector<ExtractOutcome> extractMembers(const Archive& archive,
                                           const std::vector<const Member*>& members,
                                           const fs::path& targetDir, const ExtractOptions& options,
                                           const ExtractReport& report) {
    std::vector<ExtractOutcome> outcomes;
    outcomes.reserve(members.size());
    std::size_t given = 0;
    const NextMember next = [&]() -> const Member* {
        return given < members.size() ? members[given++] : nullptr;
    };
    extractMemberSequence(archive, next, targetDir, options,
                          [&](const Member& member, const ExtractOutcome& result) {
                              outcomes.push_back(result);
                              if (report) {
                                  report(member, result);
                              }
                          });
    return outcomes;
}

std::size_t extractMemberSequence(const Archive& archive, const NextMember& next,
                                  const fs::path& targetDir, const ExtractOptions& options,
                                  const ExtractReport& report) {
    // The directories extracted, kept for the end: the members themselves
    // may be gone by then.
    struct Extracted {
        Member member;
        RelativePath path;
    };
    std::vector<Extracted> directories;
    std::size_t handled = 0;
    DirectoryCache open(targetDir);
    while (const Member* m = next()) {
        if (options.beforeMember && !options.beforeMember(*m)) {
            break;
        }
        ExtractOutcome result;
        try {
            result = withoutPathPrefix(*m, extractMember(archive, *m, options, open));
        } catch (const std::exception& e) {
            result = outcome(Status::Failed, {}, e.what());
        }
        ++handled;
        std::string why;
        if (m->type == MemberType::Directory && result.status == Status::Extracted) {
            if (auto rel = relativePath(m->path, why)) {
                directories.push_back({*m, std::move(*rel)});
            }
        }
        if (report) {
            report(*m, result);
        }
    }
    open.forget();
    // Directory times and permissions last, deepest first whatever the
    // archive's order: writing their contents changed the times, and a
    // read-only directory would have blocked its contents.
    std::stable_sort(directories.begin(), directories.end(),
                     [](const Extracted& a, const Extracted& b) {
                         return a.path.parts.size() > b.path.parts.size();
                     });
    std::string why;
    FileHandle root = openTarget(targetDir, why);
    for (const Extracted& extracted : directories) {
        const auto& parts = extracted.path.parts;
        FileHandle dir = root.valid() ? openDirectories(root.get(), parts, parts.size(), false, why)
                                      : FileHandle();
        if (dir.valid()) {
            finishDirectory(dir.get(), extracted.member, true);
        }
    }
    return handled;
}

} // namespace kiri::lha
