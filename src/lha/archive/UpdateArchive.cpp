// Changing an archive without ever leaving it half-written.
//
// Members under new names only are appended in place: they are written after
// the end marker, which stays where it was, so that until the commit the file
// still reads as the old archive with some junk after it; after an fsync one
// write puts the first new header's first byte over the marker, and a second
// fsync makes it durable. Anything else (a replacement, a deletion) builds a
// new file beside the archive, copying unchanged members byte for byte, and
// renames it over the old one after an fsync. Either way the new members are
// written in order by this thread, while ParallelAdd encodes the small ones
// that come next on worker threads. On any failure the new bytes are
// cut off or the new file is removed: the old archive stays as it was.
#include "lha/Archive.h"
#include "lha/Error.h"
#include "lha/archive/AddPrefetch.h"
#include "lha/archive/FileHandle.h"
#include "lha/archive/FileIdentity.h"
#include "lha/archive/MemberWriter.h"
#include "lha/archive/ParallelAdd.h"
#include "lha/archive/TemporaryFile.h"
#include "lha/codec/Encoder.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdio.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>

namespace kiri::lha {

namespace fs = std::filesystem;

namespace {

// Members up to this size that no worker encoded are built in memory by the
// writer (a larger one is streamed, and encoded on several threads).
constexpr std::uint64_t inMemoryLimit = 128 * 1024;

// A member path without its trailing "/", for comparing paths.
std::string pathKey(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

class HandleSink : public ByteSink {
public:
    HandleSink(const FileHandle& out, std::uint64_t offset) : out_(out), position_(offset) {}
    void write(const std::uint8_t* data, std::size_t size) override {
        out_.writeAt(position_, data, size);
        position_ += size;
    }
    std::uint64_t position() const { return position_; }

private:
    const FileHandle& out_;
    std::uint64_t position_;
};

struct PlannedAdd {
    NewMember member;                    // with its lstat() as status
    std::string key;                     // normalised path, no trailing "/"
    std::optional<std::size_t> replaces; // the index of the member of the same path
    std::uint64_t size = 0;              // a file's size when planned
};

void syncDirectory(const fs::path& dir) {
    FileHandle handle(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.valid()) {
        ::fsync(handle.get());
    }
}

// The hidden name of a new archive file beside `archivePath` while it is
// written: ".NAME.kiri-" and twelve hexadecimal digits.
constexpr std::string_view temporaryInfix = ".kiri-";
constexpr std::size_t temporaryDigits = 12;

std::string temporaryName(const fs::path& archivePath) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".kiri-%012llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    return "." + archivePath.filename().string() + suffix;
}

// Whether `name` is exactly a name temporaryName() gives for `archiveName`.
bool isTemporaryOf(std::string_view name, std::string_view archiveName) {
    const std::size_t size = 1 + archiveName.size() + temporaryInfix.size() + temporaryDigits;
    if (name.size() != size || name.front() != '.' ||
        name.substr(1, archiveName.size()) != archiveName ||
        name.substr(1 + archiveName.size(), temporaryInfix.size()) != temporaryInfix) {
        return false;
    }
    const std::string_view digits = name.substr(size - temporaryDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The stored path's key of an archive path as given.
std::string keyOf(const std::string& archivePath) {
    return pathKey(MemberWriter::normalizedPath(archivePath, false));
}

// UpdateRequest::add as a source: of one path given twice, the later file
// goes in, in the earlier one's place.
class ListedAdditions : public AdditionSource {
public:
    explicit ListedAdditions(const std::vector<NewMember>& list) : list_(list) {
        // Each path's place in order_, which the later file of it takes.
        std::map<std::string, std::size_t> place;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto [it, fresh] = place.try_emplace(keyOf(list[i].archivePath), order_.size());
            if (fresh) {
                order_.push_back(i);
            } else {
                order_[it->second] = i;
            }
        }
    }
    void rewind() override { next_ = 0; }
    const NewMember* next() override {
        return next_ < order_.size() ? &list_[order_[next_++]] : nullptr;
    }

private:
    const std::vector<NewMember>& list_;
    std::vector<std::size_t> order_;
    std::size_t next_ = 0;
};

// The members of the archive last walked for a change, by the hashes of
// their paths (eight bytes a member), and what tells that its file is still
// the same: a following addition of new names only, as the application
// makes one file at a time, is planned without walking it again.
struct WalkedArchive {
    fs::path path;
    FileIdentity file;
    std::uint64_t end = 0;
    std::size_t members = 0;
    std::vector<std::uint64_t> hashes; // sorted

    bool describes(const fs::path& p, const struct stat& st) const {
        return path == p && file.matches(st);
    }
    void identify(const fs::path& p, const struct stat& st) {
        path = p;
        file = FileIdentity::of(st);
    }
};
std::mutex walkedMutex;
WalkedArchive lastWalked;

// Additions planned and not yet written, a window ahead of the writer, so
// that the encoders have work while what is held stays bounded.
constexpr std::size_t additionsAhead = 1024;
// Files that replace a member held from the plan to the write; more are
// taken from the files again when they come in their members' order.
constexpr std::size_t replacementsHeld = 4096;

class Updater {
public:
    Updater(const fs::path& path, const UpdateRequest& request, const WriteOptions& options,
            const ProgressCallback& progress, const ParallelAdd::Settings& settings)
        : path_(path), request_(request), options_(options), progress_(progress),
          settings_(settings), listed_(request.add),
          source_(request.additions ? *request.additions : listed_) {}

    UpdateResult run();

private:
    enum class Kind { New, Replaces, NotNewer };

    // The old archive: its index, or (larger than the request allows) only
    // its file, whose headers are then walked.
    void openOld();
    // A file to add as planned: its lstat and stored path; nothing (after
    // recording the failure) when it cannot be.
    std::optional<PlannedAdd> planned(const NewMember& add);
    // The member of a path in the old archive (of several, the last), not
    // removed: its number, time and path.
    struct Existing {
        std::size_t ordinal = 0;
        std::int64_t mtime = 0;
        std::string path;
    };
    std::optional<Existing> existing(const std::string& key);
    // The last member of a path in the index (removed or not).
    std::optional<std::size_t> indexedMemberOf(const std::string& key);
    struct Candidate;
    const Candidate* candidateOf(const std::string& key) const;
    std::string candidatePath(const Candidate& c) const;
    // What a planned file does to the old archive; `member`: the old member
    // of its path, when there is one.
    Kind kindOf(const PlannedAdd& add, std::optional<Existing>& member);
    // The plan against the old index (or no old archive).
    void planByIndex();
    // The removals through the index.
    void removeByIndex();
    // The plan by one walk over the headers, for an archive not indexed:
    // the additions' paths by their hashes, the members under them kept.
    void planByWalk();
    void markRemoved(std::size_t ordinal, const std::string& path);
    void removeByName();
    // The pass over the additions that plans them against the old archive:
    // which are new, which replace a member (held), which are not newer;
    // the bytes in all.
    void classifyAdditions();
    // The additions under new names, for writing: the next into `window`
    // (false at the end).
    bool nextNew(std::deque<PlannedAdd>& window);
    // For an archive not indexed: the plan of an addition of new names only
    // from the walk of the archive just before (false when it may not be).
    bool plannedFromLastWalk(const std::vector<std::uint64_t>& wanted);
    // After an append to an archive not indexed: the walk remembered takes
    // the members written (their paths' hashes), and the file as it is now.
    void rememberAppended(const std::vector<std::uint64_t>& hashes, std::uint64_t end,
                          const struct stat& now);
    // The next file of the source again that is of `kind` now (with the
    // member it replaces).
    std::optional<PlannedAdd> nextOfKind(Kind kind);
    // The next replacement, in the old members' order, into `window`: false
    // at the end. `from`: the next held one, or the member after the last
    // one taken from the source.
    bool nextReplacement(std::deque<PlannedAdd>& window, std::size_t& from);
    bool streamedReplacements() const { return replacements_ > held_.size(); }
    // Fills `window` ahead of the writer from `next`, handing each one to
    // `encoder`.
    void fillWindow(std::deque<PlannedAdd>& window, ParallelAdd& encoder,
                    const std::function<bool(std::deque<PlannedAdd>&)>& next);
    // Calls visit(ordinal, headerOffset, end) for each old member in order.
    void forEachOldMember(
        const std::function<void(std::size_t, std::uint64_t, std::uint64_t)>& visit) const;
    // Writes one new member; on a source problem records the failure and
    // returns nothing.
    // With `endMarkerAfter`, a member built in memory is written with an end
    // marker after it in the same write (Written::endMarkerAfter tells).
    std::optional<MemberWriter::Written> writeMember(ParallelAdd& encoder, const FileHandle& out,
                                                     std::uint64_t offset, const PlannedAdd& add,
                                                     bool holdFirstByte,
                                                     bool endMarkerAfter = false);
    void told(const std::string& path, UpdateRequest::Told told);
    // What ParallelAdd needs of one addition.
    static ParallelAdd::Job job(const PlannedAdd& add);
    // Under the change lock: removes the temporaries that changes of this
    // archive killed before their end left beside it.
    void removeOrphans() const;
    // Under the change lock: cuts what an append killed before its commit
    // left after the end marker.
    void cutUncommittedTail();
    bool canAppend() const;
    std::shared_ptr<const FileHandle> openForAppend() const;
    void append();
    void rewrite();
    [[noreturn]] void fail(const std::string& why) const;

    fs::path path_;
    const UpdateRequest& request_;
    const WriteOptions& options_;
    const ProgressCallback& progress_;
    const ParallelAdd::Settings& settings_;
    ListedAdditions listed_;
    AdditionSource& source_;
    std::shared_ptr<const Archive> old_;
    bool walked_ = false;      // old_ is not indexed: its members are walked
    std::uint64_t oldEnd_ = 0; // old_->endOffset(), or where the walk ended
    struct stat oldStat_ {};
    // The member of a path through a map of every path, made when needed.
    std::map<std::string, std::size_t> byPath_;
    bool mapped_ = false;
    // The files that replace a member, held from planning to writing in
    // few bytes each (no status: the writer takes the file's own), in the
    // old members' order once planned.
    struct HeldAdd {
        std::size_t replaces = 0; // the old member's number
        std::string source;
        std::string archivePath;
        std::uint64_t size = 0;
    };
    std::vector<HeldAdd> held_;
    std::size_t replacements_ = 0;    // planned; all of them held, or none
    bool replacementsInOrder_ = true; // the files come in their members' order
    bool replacementsDone_ = false;
    std::size_t newNames_ = 0;
    // For an archive not indexed: its members whose path an addition may
    // have, found by the hash of the path (ordered by hash, then member).
    struct Candidate {
        std::uint64_t hash = 0;
        std::size_t ordinal = 0;
        std::int64_t mtime = 0;
        std::size_t pathAt = 0, pathLength = 0; // the member path in candidatePaths_
    };
    std::vector<Candidate> candidates_;
    std::string candidatePaths_;
    // Files whose lstat failed when planned: not added when they reappear.
    std::set<std::string> failedKeys_;
    // The file being written to, which a second pass over a tree may meet.
    struct stat output_ {};
    std::vector<bool> removed_; // per old member
    UpdateResult result_;
    std::uint64_t done_ = 0, total_ = 0;
};

void Updater::fail(const std::string& why) const {
    throw ArchiveError(path_.string() + ": " + why +
                       (old_ ? "; the archive is unchanged" : "; no archive was written"));
}

void Updater::openOld() {
    old_ = Archive::openCachedWithin(path_, oldStat_, request_.indexMemberLimit);
    if (old_) {
        oldEnd_ = old_->endOffset();
        if (!old_->problems().empty()) {
            fail("damaged (" + old_->problems().front() + ")");
        }
        return;
    }
    old_ = Archive::openUnindexed(path_);
    walked_ = true;
    struct stat opened {};
    if (!old_->isFile(oldStat_) || ::stat(path_.c_str(), &opened) != 0 ||
        opened.st_size != oldStat_.st_size) {
        fail("changed while being read");
    }
}

std::optional<PlannedAdd> Updater::planned(const NewMember& add) {
    PlannedAdd p{add, keyOf(add.archivePath), std::nullopt, 0};
    if (p.key.empty()) {
        result_.failures.push_back(add.archivePath + ": empty member name");
        failedKeys_.insert(p.key);
        return std::nullopt;
    }
    if (!p.member.status) {
        struct stat st {};
        if (::lstat(add.source.c_str(), &st) != 0) {
            result_.failures.push_back(add.archivePath + ": " + errnoText(errno));
            failedKeys_.insert(p.key);
            return std::nullopt;
        }
        p.member.status = st;
    }
    if (S_ISREG(p.member.status->st_mode)) {
        p.size = static_cast<std::uint64_t>(p.member.status->st_size);
    }
    return p;
}

std::uint64_t hashOf(std::string_view key) {
    return std::hash<std::string_view>{}(key);
}

const Updater::Candidate* Updater::candidateOf(const std::string& key) const {
    const std::uint64_t hash = hashOf(key);
    auto it = std::upper_bound(candidates_.begin(), candidates_.end(), hash,
                               [](std::uint64_t h, const Candidate& c) { return h < c.hash; });
    // The last member of the path: candidates of one hash are in the
    // members' order.
    while (it != candidates_.begin() && std::prev(it)->hash == hash) {
        --it;
        if (pathKey(candidatePath(*it)) == key) {
            return &*it;
        }
    }
    return nullptr;
}

std::string Updater::candidatePath(const Candidate& c) const {
    return candidatePaths_.substr(c.pathAt, c.pathLength);
}

std::optional<std::size_t> Updater::indexedMemberOf(const std::string& key) {
    if (request_.findPath && request_.indexed == old_) {
        return request_.findPath(key);
    }
    if (!mapped_) {
        const MemberList& members = old_->memberList();
        for (std::size_t i = 0; i < members.size(); ++i) {
            byPath_[pathKey(std::string(members.path(i)))] = i;
        }
        mapped_ = true;
    }
    const auto it = byPath_.find(key);
    return it == byPath_.end() ? std::nullopt : std::optional<std::size_t>(it->second);
}

std::optional<Updater::Existing> Updater::existing(const std::string& key) {
    if (!old_) {
        return std::nullopt;
    }
    if (walked_) {
        const Candidate* c = candidateOf(key);
        if (!c || removed_[c->ordinal]) {
            return std::nullopt;
        }
        return Existing{c->ordinal, c->mtime, candidatePath(*c)};
    }
    const auto hit = indexedMemberOf(key);
    if (!hit || removed_[*hit]) {
        return std::nullopt;
    }
    const Member m = old_->memberList()[*hit];
    return Existing{*hit, m.mtime, m.path};
}

Updater::Kind Updater::kindOf(const PlannedAdd& add, std::optional<Existing>& member) {
    member = existing(add.key);
    if (!member) {
        return Kind::New;
    }
    if (request_.onlyNewer && add.member.status->st_mtim.tv_sec <= member->mtime) {
        return Kind::NotNewer;
    }
    return Kind::Replaces;
}

void Updater::markRemoved(std::size_t ordinal, const std::string& path) {
    if (!removed_[ordinal]) {
        removed_[ordinal] = true;
        result_.removed.push_back(path);
    }
}

void Updater::told(const std::string& path, UpdateRequest::Told told) {
    const bool added = told != UpdateRequest::Told::NotNewer;
    if (added) {
        ++result_.addedCount;
    } else {
        ++result_.skippedCount;
    }
    if (request_.report) {
        request_.report(path, told);
    } else {
        (added ? result_.added : result_.skipped).push_back(path);
    }
}

void Updater::removeByIndex() {
    const MemberList& members = old_->memberList();
    removed_.assign(members.size(), false);
    if (!request_.removeAt.empty()) {
        const std::set<std::uint64_t> at(request_.removeAt.begin(), request_.removeAt.end());
        for (std::size_t i = 0; i < members.size(); ++i) {
            const Member m = members[i];
            if (at.count(m.headerOffset) != 0) {
                markRemoved(i, m.path);
            }
        }
    }
    removeByName();
}

void Updater::removeByName() {
    for (const std::string& name : request_.remove) {
        auto hit = existing(keyOf(name));
        if (!hit) {
            hit = existing(pathKey(name));
        }
        if (hit) {
            markRemoved(hit->ordinal, hit->path);
        }
    }
}

void Updater::classifyAdditions() {
    source_.rewind();
    std::optional<std::size_t> lastReplaced;
    while (const NewMember* add = source_.next()) {
        auto p = planned(*add);
        if (!p) {
            continue;
        }
        std::optional<Existing> member;
        switch (kindOf(*p, member)) {
        case Kind::New:
            ++newNames_;
            total_ += p->size;
            break;
        case Kind::NotNewer:
            told(member->path, UpdateRequest::Told::NotNewer);
            break;
        case Kind::Replaces: {
            const std::size_t ordinal = member->ordinal;
            total_ += p->size;
            ++replacements_;
            replacementsInOrder_ =
                replacementsInOrder_ && (!lastReplaced || *lastReplaced < ordinal);
            lastReplaced = ordinal;
            if (held_.size() < replacementsHeld) {
                held_.push_back(
                    {ordinal, p->member.source.native(), p->member.archivePath, p->size});
            }
            break;
        }
        }
    }
    if (held_.size() == replacements_) {
        std::sort(held_.begin(), held_.end(),
                  [](const HeldAdd& a, const HeldAdd& b) { return a.replaces < b.replaces; });
        return;
    }
    // Too many to hold: in the old members' order they are taken from the
    // files again while the archive is copied; otherwise they are all held.
    held_ = {};
    if (replacementsInOrder_) {
        return;
    }
    source_.rewind();
    while (auto p = nextOfKind(Kind::Replaces)) {
        held_.push_back({*p->replaces, p->member.source.native(), p->member.archivePath, p->size});
    }
    std::sort(held_.begin(), held_.end(),
              [](const HeldAdd& a, const HeldAdd& b) { return a.replaces < b.replaces; });
    replacements_ = held_.size();
}

void Updater::planByIndex() {
    if (old_) {
        removeByIndex();
    }
    classifyAdditions();
}

void Updater::planByWalk() {
    // The additions' paths by their hashes, eight bytes each: the members
    // under none of them are passed over.
    std::vector<std::uint64_t> wanted;
    source_.rewind();
    while (const NewMember* add = source_.next()) {
        wanted.push_back(hashOf(keyOf(add->archivePath)));
    }
    for (const std::string& name : request_.remove) {
        wanted.push_back(hashOf(keyOf(name)));
        wanted.push_back(hashOf(pathKey(name)));
    }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    if (request_.remove.empty() && request_.removeAt.empty() && plannedFromLastWalk(wanted)) {
        classifyAdditions(); // every file is new
        return;
    }
    const std::set<std::uint64_t> at(request_.removeAt.begin(), request_.removeAt.end());
    std::vector<std::uint64_t> every;
    Archive::MemberWalk walk = old_->walk();
    while (const Member* m = walk.next()) {
        const std::size_t ordinal = walk.count() - 1;
        removed_.push_back(false);
        if (!at.empty() && at.count(m->headerOffset) != 0) {
            markRemoved(ordinal, m->path);
        }
        const std::uint64_t hash = hashOf(pathKey(m->path));
        every.push_back(hash);
        if (std::binary_search(wanted.begin(), wanted.end(), hash)) {
            candidates_.push_back(
                {hash, ordinal, m->mtime, candidatePaths_.size(), m->path.size()});
            candidatePaths_ += m->path;
        }
    }
    if (!walk.problems().empty()) {
        fail("damaged (" + walk.problems().front() + ")");
    }
    oldEnd_ = walk.position();
    wanted = {};
    std::sort(every.begin(), every.end());
    {
        const std::lock_guard lock(walkedMutex);
        lastWalked.identify(path_, oldStat_);
        lastWalked.end = oldEnd_;
        lastWalked.members = removed_.size();
        lastWalked.hashes = std::move(every);
    }
    std::stable_sort(candidates_.begin(), candidates_.end(),
                     [](const Candidate& a, const Candidate& b) { return a.hash < b.hash; });
    removeByName();
    classifyAdditions();
}

bool Updater::plannedFromLastWalk(const std::vector<std::uint64_t>& wanted) {
    const std::lock_guard lock(walkedMutex);
    if (!lastWalked.describes(path_, oldStat_)) {
        return false;
    }
    for (const std::uint64_t hash : wanted) {
        if (std::binary_search(lastWalked.hashes.begin(), lastWalked.hashes.end(), hash)) {
            return false; // a path that may be in the archive: walked to know
        }
    }
    oldEnd_ = lastWalked.end;
    removed_.assign(lastWalked.members, false);
    return true;
}

void Updater::rememberAppended(const std::vector<std::uint64_t>& hashes, std::uint64_t end,
                               const struct stat& now) {
    {
        const std::lock_guard lock(walkedMutex);
        if (!lastWalked.describes(path_, oldStat_)) {
            return;
        }
        lastWalked.identify(path_, now);
        lastWalked.end = end;
        lastWalked.members += hashes.size();
        std::vector<std::uint64_t>& all = lastWalked.hashes;
        const auto middle = static_cast<std::ptrdiff_t>(all.size());
        all.insert(all.end(), hashes.begin(), hashes.end());
        std::sort(all.begin() + middle, all.end());
        std::inplace_merge(all.begin(), all.begin() + middle, all.end());
    }
    // Still too large to index: the next command need not read it to know.
    Archive::rememberTooLarge(path_, now, request_.indexMemberLimit);
}

std::optional<PlannedAdd> Updater::nextOfKind(Kind kind) {
    // A file that could not be read when planned is not taken now; one that
    // changed from new to replacing or back is left as planned.
    while (const NewMember* add = source_.next()) {
        if (failedKeys_.count(keyOf(add->archivePath)) != 0) {
            continue;
        }
        auto p = planned(*add);
        std::optional<Existing> member;
        if (!p || kindOf(*p, member) != kind) {
            continue;
        }
        if (kind == Kind::Replaces) {
            p->replaces = member->ordinal;
        }
        return p;
    }
    return std::nullopt;
}

bool Updater::nextNew(std::deque<PlannedAdd>& window) {
    while (auto p = nextOfKind(Kind::New)) {
        const struct stat& st = *p->member.status;
        if (output_.st_ino != 0 && st.st_dev == output_.st_dev && st.st_ino == output_.st_ino) {
            continue; // the new archive being written, met in the tree
        }
        window.push_back(std::move(*p));
        return true;
    }
    return false;
}

bool Updater::nextReplacement(std::deque<PlannedAdd>& window, std::size_t& from) {
    if (!streamedReplacements()) {
        if (from == held_.size()) {
            return false;
        }
        const HeldAdd& held = held_[from++];
        window.push_back({NewMember(held.source, held.archivePath), keyOf(held.archivePath),
                          held.replaces, held.size});
        return true;
    }
    // From the files again, in the old members' order as planned; one
    // that would now go elsewhere in that order is left as planned (its
    // member stays).
    while (auto p = nextOfKind(Kind::Replaces)) {
        if (*p->replaces < from) {
            continue;
        }
        from = *p->replaces + 1;
        window.push_back(std::move(*p));
        return true;
    }
    replacementsDone_ = true;
    return false;
}

void Updater::fillWindow(std::deque<PlannedAdd>& window, ParallelAdd& encoder,
                         const std::function<bool(std::deque<PlannedAdd>&)>& next) {
    // Topped up by halves, so that the workers are woken once for many.
    if (window.size() > additionsAhead / 2) {
        return;
    }
    std::vector<ParallelAdd::Job> jobs;
    while (window.size() < additionsAhead && next(window)) {
        jobs.push_back(job(window.back()));
    }
    encoder.push(jobs);
}

void Updater::forEachOldMember(
    const std::function<void(std::size_t, std::uint64_t, std::uint64_t)>& visit) const {
    if (!walked_) {
        const MemberList& members = old_->memberList();
        for (std::size_t i = 0; i < members.size(); ++i) {
            const Member m = members[i];
            visit(i, m.headerOffset, m.dataOffset + m.compressedSize);
        }
        return;
    }
    Archive::MemberWalk walk = old_->walk();
    std::uint64_t from = walk.position();
    while (walk.skip()) {
        if (walk.count() > removed_.size()) {
            throw ArchiveError("changed while being updated");
        }
        visit(walk.count() - 1, from, walk.position());
        from = walk.position();
    }
    if (!walk.problems().empty() || walk.count() != removed_.size()) {
        throw ArchiveError("changed while being updated");
    }
}

ParallelAdd::Job Updater::job(const PlannedAdd& add) {
    return {&add.member, add.size};
}

std::optional<MemberWriter::Written>
Updater::writeMember(ParallelAdd& encoder, const FileHandle& out, std::uint64_t offset,
                     const PlannedAdd& add, bool holdFirstByte, bool endMarkerAfter) {
    const auto progress = [&](std::uint64_t bytes) {
        done_ += bytes;
        if (progress_) {
            progress_(std::min(done_, total_), total_, add.member.archivePath);
        }
    };
    try {
        std::optional<MemberWriter::Encoded> encoded = encoder.take(add.member);
        if (!encoded && add.member.status && S_ISREG(add.member.status->st_mode) &&
            add.size <= AddPrefetch::sizeLimit) {
            // Read and encoded ahead of this command, and unchanged since.
            if (auto data = AddPrefetch::instance().take(add.member.source, *add.member.status,
                                                         options_.method)) {
                encoded = MemberWriter::assemble(add.member, options_, *add.member.status,
                                                 std::move(*data));
            }
        }
        if (!encoded && add.size <= inMemoryLimit) {
            // Small enough to build in memory and write in one go.
            encoded = MemberWriter::encode(add.member, options_, inMemoryLimit);
        }
        MemberWriter::Written written;
        if (encoded) {
            const std::uint64_t read = encoded->sourceBytes;
            written = MemberWriter::place(out, offset, std::move(*encoded), holdFirstByte,
                                          endMarkerAfter);
            if (read > 0) {
                progress(read);
            }
        } else {
            written =
                MemberWriter::write(out, offset, add.member, options_, holdFirstByte, progress);
        }
        told(written.path,
             add.replaces ? UpdateRequest::Told::Replaced : UpdateRequest::Told::Added);
        return written;
    } catch (const SourceFailedMidway&) {
        throw; // undoes the whole change
    } catch (const MemberError& e) {
        result_.failures.push_back(e.what());
        return std::nullopt;
    }
}

void Updater::removeOrphans() const {
    // One listing of the archive's directory a change: under the lock no
    // other change of this archive runs, and a live writer of any other
    // kind holds the flock of its temporary.
    const fs::path dir = path_.has_parent_path() ? path_.parent_path() : fs::path(".");
    FileHandle directory(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid()) {
        return;
    }
    const std::string archiveName = path_.filename().string();
    TemporaryFile::removeOrphans(
        directory.get(), [&](std::string_view name) { return isTemporaryOf(name, archiveName); });
}

void Updater::cutUncommittedTail() {
    const auto size = static_cast<std::uint64_t>(oldStat_.st_size);
    if (size <= oldEnd_ + 1) {
        return;
    }
    FileHandle file(::open(path_.c_str(), O_RDWR | O_CLOEXEC));
    struct stat now {};
    std::uint8_t marker = 1;
    if (!file.valid() || ::fstat(file.get(), &now) != 0 || now.st_ino != oldStat_.st_ino ||
        now.st_dev != oldStat_.st_dev || now.st_size != oldStat_.st_size ||
        ::pread(file.get(), &marker, 1, static_cast<off_t>(oldEnd_)) != 1 || marker != 0) {
        return; // not what was read, or no end marker: the change goes on as it is
    }
    if (::ftruncate(file.get(), static_cast<off_t>(oldEnd_ + 1)) != 0 || ::fsync(file.get()) != 0) {
        fail("cannot cut what an interrupted change left: " + errnoText(errno));
    }
    if (::fstat(file.get(), &now) == 0) {
        oldStat_ = now;
    }
}

bool Updater::canAppend() const {
    if (!result_.removed.empty() || replacements_ > 0) {
        return false;
    }
    // Only where nothing but the end marker follows the last member: bytes
    // after the marker are no member, and new members are not put behind
    // them (a rewrite ends the archive at its marker).
    const auto size = static_cast<std::uint64_t>(oldStat_.st_size);
    return size == oldEnd_ || size == oldEnd_ + 1;
}

std::shared_ptr<const FileHandle> Updater::openForAppend() const {
    // The descriptor the last append left with the index: the index matched
    // the stat() just taken, so it is this file, unchanged since.
    if (auto kept = old_->writableFile()) {
        return kept;
    }
    auto out = std::make_shared<const FileHandle>(::open(path_.c_str(), O_RDWR | O_CLOEXEC));
    if (!out->valid()) {
        fail("cannot open for writing: " + errnoText(errno));
    }
    struct stat now {};
    if (::fstat(out->get(), &now) != 0 || now.st_ino != oldStat_.st_ino ||
        now.st_size != oldStat_.st_size) {
        fail("changed while being updated");
    }
    return out;
}

// Headers of an append kept for the grown archive's index: beyond these
// many the next command reads the archive anew instead.
constexpr std::size_t headersKept = 4096;

void Updater::append() {
    const std::shared_ptr<const FileHandle> handle = openForAppend();
    const FileHandle& out = *handle;
    const std::uint64_t marker = oldEnd_;
    const auto originalSize = static_cast<std::uint64_t>(oldStat_.st_size);
    const auto restore = [&] {
        // The end marker back first, in case the commit byte went out.
        const std::uint8_t endMarker = 0;
        if (marker < originalSize &&
            ::pwrite(out.get(), &endMarker, 1, static_cast<off_t>(marker)) != 1) {
            return;
        }
        if (::ftruncate(out.get(), static_cast<off_t>(originalSize)) != 0) {
            return;
        }
        ::fsync(out.get());
    };
    try {
        // Before the encoder: its workers are stopped before what they
        // encode goes.
        std::deque<PlannedAdd> window;
        ParallelAdd encoder(options_, settings_);
        const auto fresh = [this](std::deque<PlannedAdd>& w) { return nextNew(w); };
        source_.rewind();
        std::uint64_t pos = marker + 1;
        std::optional<std::uint8_t> firstByte;
        std::vector<Archive::WrittenHeader> headers;
        std::vector<std::uint64_t> appendedHashes;
        bool headersComplete = !walked_;
        bool markerWritten = false;
        for (fillWindow(window, encoder, fresh); !window.empty();
             window.pop_front(), fillWindow(window, encoder, fresh)) {
            const std::uint64_t at = firstByte ? pos : marker;
            // Each member built in memory goes out with an end marker
            // behind it, which the next member overwrites.
            auto written = writeMember(encoder, out, at, window.front(), !firstByte, true);
            if (!written) {
                continue;
            }
            if (!firstByte) {
                firstByte = written->header[0];
            }
            pos = written->end;
            markerWritten = written->endMarkerAfter;
            if (walked_) {
                appendedHashes.push_back(hashOf(window.front().key));
            }
            if (headersComplete && headers.size() < headersKept) {
                headers.push_back({at, std::move(written->header)});
            } else {
                headersComplete = false;
                headers.clear();
            }
        }
        if (!firstByte) {
            restore();
            return;
        }
        // The file ends with this byte: it was no longer than the old end
        // marker, and everything after that marker has just been written.
        const std::uint8_t end = 0;
        if (!markerWritten) {
            out.writeAt(pos, &end, 1);
        }
        out.sync();
        out.writeAt(marker, &*firstByte, 1);
        out.sync();
        // The next command on this archive reads none of it again.
        struct stat now {};
        if (walked_ && ::fstat(out.get(), &now) == 0) {
            rememberAppended(appendedHashes, pos, now);
        }
        if (headersComplete && ::fstat(out.get(), &now) == 0) {
            try {
                Archive::openAppended(*old_, headers, pos, now, handle);
            } catch (const std::exception&) {
                // Only a shortcut: the archive is read anew next time.
            }
        }
    } catch (const SourceFailedMidway& e) {
        restore();
        fail(e.what());
    } catch (const std::system_error& e) {
        restore();
        fail("cannot append: " + e.code().message());
    } catch (const ArchiveError& e) {
        restore();
        fail(std::string("cannot append: ") + e.what());
    } catch (...) {
        restore(); // a progress callback that stops the run, for one
        throw;
    }
}

void Updater::rewrite() {
    const fs::path dir = path_.parent_path();
    FileHandle directory(::open(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid()) {
        fail("cannot open the directory " + dir.string() + ": " + errnoText(errno));
    }
    // Unnamed until complete where the file system allows: a kill leaves
    // nothing. Replacing the old archive takes a hidden name for the rename.
    TemporaryFile temporary = TemporaryFile::create(
        directory.get(), [this] { return temporaryName(path_); }, 0666);
    if (!temporary.valid()) {
        fail("cannot create a new archive file in " + dir.string() + ": " + errnoText(errno));
    }
    const FileHandle& out = temporary.handle();
    ::fstat(out.get(), &output_);
    std::size_t kept = 0;
    bool nameTaken = false;
    try {
        std::uint64_t pos = 0;
        // Replacements in the old members' order, then the new names, each
        // a window ahead; the windows go after the encoder, which stops
        // its workers first.
        std::deque<PlannedAdd> replacements, window;
        ParallelAdd encoder(options_, settings_);
        std::size_t nextReplaced = 0;
        const auto replacing = [&](std::deque<PlannedAdd>& w) {
            return nextReplacement(w, nextReplaced);
        };
        const auto fresh = [this](std::deque<PlannedAdd>& w) { return nextNew(w); };
        // The encoder takes the jobs in writing order: every replacement
        // before the first new name.
        bool newNamesStarted = false;
        const auto topUp = [&] {
            fillWindow(replacements, encoder, replacing);
            const bool allGiven =
                streamedReplacements() ? replacementsDone_ : nextReplaced == held_.size();
            if (!allGiven) {
                return;
            }
            if (!newNamesStarted) {
                // The files again, now for the new names.
                newNamesStarted = true;
                if (streamedReplacements()) {
                    source_.rewind();
                }
            }
            fillWindow(window, encoder, fresh);
        };
        source_.rewind();
        topUp();
        // Members kept one after another are copied as one run of bytes.
        std::uint64_t runFrom = 0, runTo = 0;
        const auto flush = [&] {
            if (runTo > runFrom) {
                HandleSink sink(out, pos);
                old_->copyStored(runFrom, runTo - runFrom, sink);
                pos = sink.position();
            }
            runFrom = runTo = 0;
        };
        const auto copy = [&](std::uint64_t from, std::uint64_t to) {
            if (runTo != from || runTo == runFrom) {
                flush();
                runFrom = from;
            }
            runTo = to;
        };
        if (old_) {
            copy(0, old_->startOffset()); // a self-extractor's stub stays in front
            forEachOldMember([&](std::size_t ordinal, std::uint64_t from, std::uint64_t to) {
                if (removed_[ordinal]) {
                    return;
                }
                if (!replacements.empty() && replacements.front().replaces == ordinal) {
                    flush();
                    auto written = writeMember(encoder, out, pos, replacements.front(), false);
                    replacements.pop_front();
                    topUp();
                    if (written) {
                        pos = written->end;
                        ++kept;
                        return;
                    }
                    // The new file cannot be stored: keep the old member.
                }
                copy(from, to);
                ++kept;
            });
            flush();
        }
        for (topUp(); !window.empty(); window.pop_front(), topUp()) {
            if (auto written = writeMember(encoder, out, pos, window.front(), false)) {
                pos = written->end;
                ++kept;
            }
        }
        if (kept == 0) {
            if (old_) {
                // Nothing left: an archive without members is no archive.
                if (::unlink(path_.c_str()) != 0) {
                    fail("cannot remove the empty archive: " + errnoText(errno));
                }
                syncDirectory(dir);
            }
            return;
        }
        if (old_ && result_.addedCount == 0 && result_.removed.empty()) {
            return; // every addition failed: leave the archive as it is
        }
        const std::uint8_t end = 0;
        out.writeAt(pos, &end, 1);
        if (::ftruncate(out.get(), static_cast<off_t>(pos + 1)) != 0) {
            throw std::system_error(errno, std::generic_category(), "truncate");
        }
        if (old_) {
            ::fchmod(out.get(), oldStat_.st_mode & 07777);
        }
        out.sync();
        // A new archive takes its name only when it is still free.
        const int error = temporary.commit(path_.filename().string(), old_ != nullptr);
        nameTaken = error == EEXIST && !old_;
        if (error != 0 && !nameTaken) {
            throw std::system_error(error, std::generic_category(), "rename");
        }
        syncDirectory(dir);
    } catch (const SourceFailedMidway& e) {
        fail(e.what());
    } catch (const std::system_error& e) {
        fail("cannot write the new archive: " + e.code().message());
    } catch (const ArchiveError& e) {
        fail(e.what());
    }
    if (nameTaken) {
        fail("another program created it meanwhile");
    }
}

UpdateResult Updater::run() {
    if (options_.headerLevel < 0 || options_.headerLevel > 2) {
        throw ArchiveError("cannot write header level " + std::to_string(options_.headerLevel));
    }
    if (options_.method != "-lh0-" && !isEncodable(options_.method)) {
        throw ArchiveError("cannot write method " + options_.method);
    }
    // A link to the archive stays a link: the archive it points to is changed.
    // One lstat tells both: for anything but a link it is the stat.
    int found = 0;
    if (request_.archiveStatus) {
        oldStat_ = *request_.archiveStatus;
    } else {
        found = ::lstat(path_.c_str(), &oldStat_);
    }
    if (found == 0 && S_ISLNK(oldStat_.st_mode)) {
        std::error_code ec;
        const fs::path resolved = fs::canonical(path_, ec);
        if (!ec) {
            path_ = resolved;
        }
    }
    if (request_.locked) {
        removeOrphans();
    }
    if ((found != 0 || S_ISLNK(oldStat_.st_mode)) && ::stat(path_.c_str(), &oldStat_) != 0) {
        if (errno != ENOENT) {
            throw ArchiveError(path_.string() + ": " + errnoText(errno));
        }
    } else if (oldStat_.st_size > 0) {
        // What is read is the file of that stat: what we change.
        openOld();
    }
    if (old_ && walked_) {
        planByWalk();
    } else {
        planByIndex();
    }
    if (newNames_ == 0 && replacements_ == 0 && result_.removed.empty()) {
        return result_;
    }
    if (old_ && request_.locked) {
        cutUncommittedTail();
    }
    if (old_ && canAppend()) {
        append();
    } else {
        rewrite();
    }
    return result_;
}

} // namespace

UpdateResult updateArchive(const fs::path& archivePath, const UpdateRequest& request,
                           const WriteOptions& options, const ProgressCallback& progress,
                           const ParallelAdd::Settings& settings) {
    return Updater(archivePath, request, options, progress, settings).run();
}

void forgetKeptArchives() {
    Archive::forgetCached();
    const std::lock_guard lock(walkedMutex);
    lastWalked = WalkedArchive{};
}

UpdateResult updateArchive(const fs::path& archivePath, const UpdateRequest& request,
                           const WriteOptions& options, const ProgressCallback& progress) {
    static const ParallelAdd::Settings defaults;
    return updateArchive(archivePath, request, options, progress, defaults);
}

} // namespace kiri::lha
