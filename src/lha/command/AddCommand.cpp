#include "lha/Archive.h"
#include "lha/Error.h"
#include "lha/Wildcard.h"
#include "lha/archive/DeferredDurability.h"
#include "lha/archive/KeptArchives.h"
#include "lha/command/CommandExecutor.h"
#include "lha/command/Commands.h"
#include "lha/command/MemberIndex.h"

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

// Whether two of a command's names may reach the same archive path, so that
// each path met has to be remembered for it to go in once. `roots` are the
// stored paths the names stand for; `subtree` tells those that stand for
// everything below them as well (a directory or a pattern).
bool rootsMayMeet(std::vector<std::pair<std::string, bool>> roots) {
    std::set<std::string> subtrees, all;
    for (const auto& [root, subtree] : roots) {
        if (!all.insert(root).second || (subtree && root.empty() && roots.size() > 1)) {
            return true;
        }
        if (subtree) {
            subtrees.insert(root);
        }
    }
    for (const auto& [root, subtree] : roots) {
        for (std::size_t slash = root.find('/'); slash != std::string::npos;
             slash = root.find('/', slash + 1)) {
            if (subtrees.count(root.substr(0, slash)) != 0) {
                return true;
            }
        }
    }
    return false;
}

// The files of an a/u command as new members, found while they are taken:
// the names in turn, each directory listed when it is reached, so that what
// is held is one listing per directory level, not the list of all files.
// The walk is made again for each pass; what it meets is reported on the
// first one only.
class FileCollector : public AdditionSource {
public:
    // `isArchive` tells whether a stat() describes the archive, so that it
    // is never added to itself (also through a link or another name).
    using IsArchive = std::function<bool(const struct stat&)>;
    FileCollector(const CommandContext& context, CommandReport& report, IsArchive isArchive)
        : context_(context), report_(report),
          keepPaths_(context.line.switches.keepPaths.value_or(false)),
          recursive_(context.line.switches.recursive), isArchive_(std::move(isArchive)) {
        rememberPaths_ = context.line.names.size() > 1 && rootsMayMeet(rootsOfNames());
    }

    void rewind() override {
        if (started_) {
            firstPass_ = false;
            replaying_ = holding_;
            replayed_ = 0;
            if (replaying_) {
                return;
            }
        }
        started_ = true;
        nextName_ = 0;
        levels_.clear();
        seen_.clear();
    }

    const NewMember* next() override {
        if (replaying_) {
            return replayed_ < held_.size() ? &held_[replayed_++] : nullptr;
        }
        const NewMember* found = walkOn();
        if (firstPass_ && holding_) {
            hold(found);
        }
        return found;
    }

private:
    // One directory being walked: its entries, sorted, and the next one.
    struct Level {
        fs::path directory;
        std::string prefix; // the stored path of its entries up to their names
        std::string pattern;
        bool recursive = false;
        struct Entry {
            std::string name;
            fs::file_type type;
        };
        std::vector<Entry> entries;
        std::size_t next = 0;
        // The name a pattern came from, told when it matched nothing.
        std::optional<std::string> patternName;
        std::size_t* matched = nullptr;
    };

    // The next file of the walk.
    const NewMember* walkOn() {
        while (true) {
            if (!levels_.empty()) {
                if (const NewMember* found = stepLevel()) {
                    return found;
                }
                continue;
            }
            if (!startNextRoot()) {
                return nullptr;
            }
            if (ready_) {
                ready_ = false;
                return &current_;
            }
        }
    }

    // A few files (one, as the application adds them) are kept from the
    // first pass and given again, instead of a second walk.
    static constexpr std::size_t filesHeld = 1024;
    void hold(const NewMember* found) {
        if (!found) {
            return;
        }
        if (held_.size() == filesHeld) {
            holding_ = false;
            held_ = {};
            return;
        }
        held_.push_back(*found);
    }

    void fail(const std::string& path, std::string reason) {
        if (firstPass_) {
            report_.fail(path, std::move(reason));
        }
    }

    // The stored path each name stands for, and whether also what is below.
    std::vector<std::pair<std::string, bool>> rootsOfNames() const {
        std::vector<std::pair<std::string, bool>> roots;
        if (context_.line.names.empty()) {
            return {{std::string(), true}};
        }
        for (const std::string& name : context_.line.names) {
            const fs::path disk = context_.resolve(name);
            struct stat st {};
            if (::lstat(disk.c_str(), &st) == 0) {
                roots.emplace_back(baseOf(name, disk), S_ISDIR(st.st_mode));
                continue;
            }
            const fs::path given(name);
            if (hasWildcards(given.filename().string())) {
                roots.emplace_back(keepPaths_ ? storedPath(given.parent_path()) : std::string(),
                                   true);
            }
        }
        return roots;
    }

    // The stored path of a name that exists on disk.
    std::string baseOf(const std::string& name, const fs::path& disk) const {
        // An absolute name is the path on disk already: not split again.
        fs::path given = !name.empty() && name.front() == '/' ? disk : fs::path(name);
        if (!given.has_filename() && given.has_parent_path()) {
            given = given.parent_path(); // "src/" names the directory src
        }
        return keepPaths_ ? storedPath(given) : storedPath(given.filename());
    }

    // Begins the next name (or the working directory when there are none);
    // false when there are no more. A file named is made ready_ at once.
    bool startNextRoot() {
        const std::vector<std::string>& names = context_.line.names;
        if (names.empty()) {
            if (nextName_++ > 0) {
                return false;
            }
            enter(context_.workingDirectory(), "", recursive_, {});
            return true;
        }
        if (nextName_ == names.size()) {
            return false;
        }
        const std::string& name = names[nextName_++];
        const fs::path disk = context_.resolve(name);
        struct stat st {};
        if (::lstat(disk.c_str(), &st) == 0) {
            const std::string base = baseOf(name, disk);
            if (!S_ISDIR(st.st_mode)) {
                ready_ = take(disk, base, st);
                return true;
            }
            if (!recursive_) {
                fail(name, "is a directory (-r2 takes its contents)");
                return true;
            }
            enter(disk, base.empty() ? std::string() : base + "/", true, {});
            if (!base.empty()) {
                ready_ = take(disk, base + "/", st);
            }
            return true;
        }
        const fs::path given(name);
        const std::string pattern = given.filename().string();
        if (!hasWildcards(pattern)) {
            fail(name, "no such file");
            return true;
        }
        const fs::path parent = given.parent_path();
        const std::string prefix =
            keepPaths_ && !storedPath(parent).empty() ? storedPath(parent) + "/" : std::string();
        matched_ = 0;
        enter(parent.empty() ? context_.workingDirectory() : context_.resolve(parent.string()),
              prefix, recursive_, pattern);
        if (!levels_.empty()) {
            levels_.back().patternName = name;
            levels_.back().matched = &matched_;
        } else {
            fail(name, "no file matches");
        }
        return true;
    }

    // Lists `directory` as the next level of the walk.
    void enter(const fs::path& directory, std::string prefix, bool recursive,
               const std::string& pattern) {
        Level level{directory, std::move(prefix), pattern, recursive, {}, 0, {}, nullptr};
        std::error_code error;
        for (fs::directory_iterator it(directory, error), end; !error && it != end;
             it.increment(error)) {
            std::error_code typeError;
            level.entries.push_back(
                {it->path().filename().string(), it->symlink_status(typeError).type()});
        }
        if (error) {
            fail(directory.string(), error.message());
            return;
        }
        std::sort(level.entries.begin(), level.entries.end(),
                  [](const Level::Entry& a, const Level::Entry& b) { return a.name < b.name; });
        levels_.push_back(std::move(level));
    }

    // The next file of the innermost level, descending into directories;
    // null when the level ended (it is then left) or an entry was passed over.
    const NewMember* stepLevel() {
        Level& level = levels_.back();
        if (level.next == level.entries.size()) {
            if (level.patternName && *level.matched == 0) {
                fail(*level.patternName, "no file matches");
            }
            levels_.pop_back();
            return nullptr;
        }
        const Level::Entry entry = level.entries[level.next++];
        const fs::path path = level.directory / entry.name;
        if (entry.type == fs::file_type::directory) {
            if (!level.recursive) {
                return nullptr;
            }
            const std::string stored = level.prefix + entry.name + "/";
            const bool wholeDirectory = level.pattern.empty();
            const std::string pattern = level.pattern;
            std::size_t* matched = level.matched;
            enter(path, stored, true, pattern);
            if (matched && levels_.back().directory == path) {
                levels_.back().matched = matched;
            }
            // `level` may have moved: only the new one is used from here.
            if (wholeDirectory && takeUnknown(path, stored)) {
                return &current_;
            }
            return nullptr;
        }
        if (!level.pattern.empty() && !wildcardMatch(level.pattern, entry.name)) {
            return nullptr;
        }
        if (entry.type != fs::file_type::regular && entry.type != fs::file_type::symlink) {
            if (firstPass_) {
                report_.output += "skipped   " + path.string() + ": not a regular file\n";
                report_.done(MemberOutcome::Kind::Skipped, path.string(), "not a regular file",
                             true);
            }
            return nullptr;
        }
        const bool taken = takeUnknown(path, level.prefix + entry.name);
        // A file another name took already still matched.
        if (level.matched && (taken || repeated_)) {
            ++*level.matched;
        }
        return taken ? &current_ : nullptr;
    }

    bool takeUnknown(const fs::path& disk, const std::string& archivePath) {
        struct stat st {};
        if (::lstat(disk.c_str(), &st) != 0) {
            // Gone since it was listed: the change reports it.
            current_ = NewMember(disk, archivePath);
            return !archivePath.empty() && remembered(archivePath);
        }
        return take(disk, archivePath, st);
    }

    // Makes `current_` the file at `disk` (`st` its lstat) under `archivePath`;
    // false when it is left out.
    bool take(const fs::path& disk, const std::string& archivePath, const struct stat& st) {
        // What the entry is, following a link: for anything else the lstat.
        struct stat target = st;
        const bool followed = !S_ISLNK(st.st_mode) || ::stat(disk.c_str(), &target) == 0;
        repeated_ = false;
        if (isArchive_ && followed && isArchive_(target)) {
            return false; // never the archive into itself
        }
        if (archivePath.empty() || !remembered(archivePath)) {
            return false;
        }
        current_ = NewMember(disk, archivePath, st);
        return true;
    }

    // False for a path met before, when names may meet.
    bool remembered(const std::string& archivePath) {
        repeated_ = rememberPaths_ && !seen_.insert(archivePath).second;
        return !repeated_;
    }

    const CommandContext& context_;
    CommandReport& report_;
    bool keepPaths_;
    bool recursive_;
    IsArchive isArchive_;
    bool rememberPaths_ = false;
    bool started_ = false;
    bool firstPass_ = true;
    std::size_t nextName_ = 0;
    std::vector<Level> levels_;
    std::size_t matched_ = 0;
    bool ready_ = false;
    bool repeated_ = false; // the last file left out had been taken before
    std::vector<NewMember> held_;
    bool holding_ = true;
    bool replaying_ = false;
    std::size_t replayed_ = 0;
    NewMember current_;
    std::set<std::string> seen_;
};

// With a commit byte held for the archive: the next append goes on behind
// it only when the session's index of the archive is the one that append
// left, which knows the members not yet reachable. Read anew, the file
// would end before them: they are made reachable first.
void commitUnlessKept(Session& session, const std::filesystem::path& archivePath) {
    DeferredDurability* deferred = session.deferred();
    if (!deferred || !deferred->holdsAny()) {
        return;
    }
    const std::shared_ptr<const Archive> kept = session.keptArchives().index(archivePath);
    if (!kept || !deferred->holds(kept->writableFile())) {
        commitDeferred(session, false);
    }
}

} // namespace

CommandReport runAdd(const CommandContext& context) {
    CommandReport report;
    const std::filesystem::path archivePath = context.archivePath();
    std::optional<ArchiveLock> lock = lockForChange(context, report);
    if (!lock) {
        return report;
    }
    commitUnlessKept(context.session, archivePath);
    UpdateRequest request = changeRequest(context);
    request.lockedSinceLastChange = lock->elsewhere();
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
    try {
        struct stat known = archiveLink;
        if (request.archiveStatus || ::stat(archivePath.c_str(), &known) == 0) {
            opened = openArchiveWithinBudget(context.session, archivePath, known);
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
    request.additions = &collector;
    request.onlyNewer = context.line.command == 'u';
    // Each member told as it is done: on a terminal at once, and nothing
    // held for a tree of any size.
    request.report = [&](const std::string& path, UpdateRequest::Told told) {
        if (told == UpdateRequest::Told::NotNewer) {
            reportDone(context, report, "not newer " + path + "\n", MemberOutcome::Kind::NotNewer,
                       path);
            return;
        }
        reportDone(context, report, "added     " + path + "\n",
                   told == UpdateRequest::Told::Replaced ? MemberOutcome::Kind::Replaced
                                                         : MemberOutcome::Kind::Added,
                   path);
    };
    WriteOptions options;
    options.method = context.line.switches.method;
    options.headerLevel = context.line.switches.headerLevel;
    const UpdateResult result =
        updateArchive(archivePath, request, options, context.hooks.progress);
    keepDeferredLock(context, archivePath, lock);
    for (const std::string& failure : result.failures) {
        report.failLine(failure);
    }
    if (result.addedCount == 0 && result.skippedCount == 0 && report.status == 0) {
        reportLine(context, report, "nothing to add\n");
    }
    return report;
}

} // namespace kiri::lha
