#include "lha/Archive.h"
#include "lha/Error.h"
#include "lha/command/CommandExecutor.h"
#include "lha/command/Commands.h"
#include "lha/command/MemberIndex.h"
#include "lha/command/Wildcard.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace fs = std::filesystem;

namespace kiri::lha {

namespace {

// A path as stored with -x: as given, without a leading "/" and without
// "." or ".." components, with "/" separators.
std::string storedPath(const fs::path& given) {
    const std::string& text = given.native();
    if (!text.empty() && text != "." && text != ".." && text.find('/') == std::string::npos) {
        return text; // a plain name, the common case
    }
    std::string result;
    for (const fs::path& part : given.lexically_normal().relative_path()) {
        const std::string text = part.generic_string();
        if (text.empty() || text == "." || text == "..") {
            continue;
        }
        if (!result.empty()) {
            result += '/';
        }
        result += text;
    }
    return result;
}

// Gathers the files of an a/u command as new members.
class FileCollector {
public:
    // `isArchive` tells whether a stat() describes the archive, so that it
    // is never added to itself (also through a link or another name).
    using IsArchive = std::function<bool(const struct stat&)>;
    FileCollector(const CommandContext& context, CommandReport& report, IsArchive isArchive)
        : context_(context), report_(report),
          keepPaths_(context.line.switches.keepPaths.value_or(false)),
          recursive_(context.line.switches.recursive), isArchive_(std::move(isArchive)) {}

    // No names: every file of the working directory (and below with -r2),
    // stored under its path relative to it.
    void collectWorkingDirectory() { walk(context_.workingDirectory(), "", recursive_, {}); }

    void collectName(const std::string& name) {
        const fs::path disk = context_.resolve(name);
        struct stat st {};
        if (::lstat(disk.c_str(), &st) == 0) {
            collectExisting(name, disk, st);
            return;
        }
        const fs::path given(name);
        const std::string pattern = given.filename().string();
        if (!hasWildcards(pattern)) {
            report_.fail(name + ": no such file");
            return;
        }
        const fs::path parent = given.parent_path();
        const std::string prefix =
            keepPaths_ && !storedPath(parent).empty() ? storedPath(parent) + "/" : std::string();
        const std::size_t before = members_.size();
        walk(parent.empty() ? context_.workingDirectory() : context_.resolve(parent.string()),
             prefix, recursive_, pattern);
        if (members_.size() == before) {
            report_.fail(name + ": no file matches");
        }
    }

    std::vector<NewMember> take() { return std::move(members_); }
    // Whether a directory was read: collecting took longer than a few stats.
    bool walked() const { return walked_; }

private:
    void collectExisting(const std::string& name, const fs::path& disk, const struct stat& st) {
        // An absolute name is the path on disk already: not split again.
        fs::path given = !name.empty() && name.front() == '/' ? disk : fs::path(name);
        if (!given.has_filename() && given.has_parent_path()) {
            given = given.parent_path(); // "src/" names the directory src
        }
        const std::string base = keepPaths_ ? storedPath(given) : storedPath(given.filename());
        if (S_ISDIR(st.st_mode)) {
            if (!recursive_) {
                report_.fail(name + ": is a directory (-r2 takes its contents)");
                return;
            }
            if (!base.empty()) {
                add(disk, base + "/");
            }
            walk(disk, base.empty() ? std::string() : base + "/", true, {});
            return;
        }
        add(disk, base, &st);
    }

    // Adds the entries of `directory` whose names match `pattern` (all when
    // empty); directories are descended when `recursive`, and become
    // members of their own when every entry is taken.
    void walk(const fs::path& directory, const std::string& prefix, bool recursive,
              const std::string& pattern) {
        walked_ = true;
        std::error_code error;
        std::vector<fs::directory_entry> entries;
        for (fs::directory_iterator it(directory, error), end; !error && it != end;
             it.increment(error)) {
            entries.push_back(*it);
        }
        if (error) {
            report_.fail(directory.string() + ": " + error.message());
            return;
        }
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.path().filename() < b.path().filename();
        });
        for (const fs::directory_entry& entry : entries) {
            const std::string name = entry.path().filename().string();
            const fs::file_status status = entry.symlink_status(error);
            if (fs::is_directory(status)) {
                if (!recursive) {
                    continue;
                }
                if (pattern.empty()) {
                    add(entry.path(), prefix + name + "/");
                }
                walk(entry.path(), prefix + name + "/", true, pattern);
                continue;
            }
            if (!pattern.empty() && !wildcardMatch(pattern, name)) {
                continue;
            }
            if (!fs::is_regular_file(status) && !fs::is_symlink(status)) {
                report_.output += "skipped   " + entry.path().string() + ": not a regular file\n";
                continue;
            }
            add(entry.path(), prefix + name);
        }
    }

    // `known`: the entry's lstat(), when taken already.
    void add(const fs::path& disk, const std::string& archivePath,
             const struct stat* known = nullptr) {
        // What the entry is, following a link: for anything else the lstat.
        struct stat st {};
        const bool followed = known && !S_ISLNK(known->st_mode) ? (st = *known, true)
                                                                : ::stat(disk.c_str(), &st) == 0;
        if (isArchive_ && followed && isArchive_(st)) {
            return; // never the archive into itself
        }
        if (archivePath.empty() || !seen_.insert(archivePath).second) {
            return;
        }
        members_.emplace_back(disk, archivePath,
                              known ? std::optional<struct stat>(*known) : std::nullopt);
    }

    const CommandContext& context_;
    CommandReport& report_;
    bool keepPaths_;
    bool recursive_;
    IsArchive isArchive_;
    bool walked_ = false;
    std::set<std::string> seen_;
    std::vector<NewMember> members_;
};

} // namespace

CommandReport runAdd(const CommandContext& context) {
    CommandReport report;
    const std::filesystem::path archivePath = context.archivePath();
    UpdateRequest request;
    // The archive's name tables tell which names are new, so that an append
    // does not map every member's path. An archive that cannot be read here
    // is left to the update to report.
    std::optional<OpenedArchive> opened;
    // One lstat of the archive serves the cache and the change; a link is
    // left to the change to follow.
    struct stat archiveLink {};
    if (::lstat(archivePath.c_str(), &archiveLink) == 0 && S_ISREG(archiveLink.st_mode)) {
        request.archiveStatus = archiveLink;
    }
    // An archive of more members than an index may take is left to the
    // change, which reads its headers one by one.
    request.indexMemberLimit = indexMemberBudget();
    try {
        struct stat known = archiveLink;
        if (request.archiveStatus || ::stat(archivePath.c_str(), &known) == 0) {
            opened = openArchiveWithinBudget(archivePath, known);
        }
    } catch (const ArchiveError&) {
    }
    if (opened) {
        request.indexed = opened->archive;
        request.findPath = [names = opened->names](std::string_view key) {
            const auto found = names->find(MemberIndex::Form::Exact, true, key);
            // Of several members under one path the last is the one replaced.
            return found.empty() ? std::nullopt : std::optional<std::size_t>(found.back());
        };
    }
    FileCollector::IsArchive isArchive;
    struct stat archiveStat {};
    if (opened) {
        isArchive = [archive = opened->archive](const struct stat& st) {
            return archive->isFile(st);
        };
    } else if (::stat(archivePath.c_str(), &archiveStat) == 0) {
        isArchive = [archiveStat](const struct stat& st) {
            return st.st_dev == archiveStat.st_dev && st.st_ino == archiveStat.st_ino;
        };
    }
    FileCollector collector(context, report, std::move(isArchive));
    if (context.line.names.empty()) {
        collector.collectWorkingDirectory();
    }
    for (const std::string& name : context.line.names) {
        collector.collectName(name);
    }
    request.add = collector.take();
    if (collector.walked()) {
        // The archive's stat is old by now: the change takes its own.
        request.archiveStatus.reset();
    }
    request.onlyNewer = context.line.command == 'u';
    if (request.add.empty()) {
        if (report.status == 0) {
            report.output += "nothing to add\n";
        }
        return report;
    }
    WriteOptions options;
    options.method = context.line.switches.method;
    options.headerLevel = context.line.switches.headerLevel;
    const UpdateResult result =
        updateArchive(archivePath, request, options, context.hooks.progress);
    for (const std::string& path : result.added) {
        report.output += "added     " + path + "\n";
    }
    for (const std::string& path : result.skipped) {
        report.output += "not newer " + path + "\n";
    }
    for (const std::string& failure : result.failures) {
        report.fail(failure);
    }
    return report;
}

} // namespace kiri::lha
