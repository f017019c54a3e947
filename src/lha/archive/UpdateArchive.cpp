// Changing an archive without ever leaving it half-written.
//
// A change is planned first (UpdatePlan: what is added, replaced, kept,
// removed), against what is known of the old archive: its index, or for an
// archive too large to index one walk over its headers (see UpdatePlan.h for
// how the source is chosen). Members under new names only are then appended
// in place (ArchiveAppender); anything else builds a new file beside the
// archive and renames it over the old one (ArchiveRewriter). Either way the
// new members are written in order by this thread, while ParallelAdd encodes
// the small ones that come next on worker threads. On any failure the new
// bytes are cut off or the new file is removed: the old archive stays as it
// was.
#include "lha/Archive.h"
#include "lha/Error.h"
#include "lha/archive/AdditionWriter.h"
#include "lha/archive/ArchiveAppender.h"
#include "lha/archive/ArchiveRewriter.h"
#include "lha/archive/DeferredDurability.h"
#include "lha/archive/FileHandle.h"
#include "lha/archive/IndexedMembers.h"
#include "lha/archive/KeptArchives.h"
#include "lha/archive/LastWalk.h"
#include "lha/archive/ListedAdditions.h"
#include "lha/archive/ParallelAdd.h"
#include "lha/archive/SiblingFiles.h"
#include "lha/archive/TemporaryFile.h"
#include "lha/archive/UpdatePlan.h"
#include "lha/archive/UpdateTarget.h"
#include "lha/archive/WalkedMembers.h"
#include "lha/codec/Encoder.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kiri::lha {

namespace fs = std::filesystem;

namespace {

void checkOptions(const WriteOptions& options) {
    if (options.headerLevel < 0 || options.headerLevel > 2) {
        throw ArchiveError("cannot write header level " + std::to_string(options.headerLevel));
    }
    if (options.method != "-lh0-" && !isEncodable(options.method)) {
        throw ArchiveError("cannot write method " + options.method);
    }
}

// Under the change lock: removes the temporaries that changes of this
// archive killed before their end left beside it.
void removeOrphans(const fs::path& path) {
    // One listing of the archive's directory a change: under the lock no
    // other change of this archive runs, and a live writer of any other
    // kind holds the flock of its temporary.
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    FileHandle directory(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid()) {
        return;
    }
    const std::string archiveName = path.filename().string();
    TemporaryFile::removeOrphans(
        directory.get(), [&](std::string_view name) { return isTemporaryOf(name, archiveName); });
}

// Finds the archive to change: its stat() into `target`, a link to it
// resolved. False when there is none yet.
bool locate(UpdateTarget& target, const UpdateRequest& request) {
    // A link to the archive stays a link: the archive it points to is changed.
    // One lstat tells both: for anything but a link it is the stat.
    int found = 0;
    if (request.archiveStatus) {
        target.status = *request.archiveStatus;
    } else {
        found = ::lstat(target.path.c_str(), &target.status);
    }
    if (found == 0 && S_ISLNK(target.status.st_mode)) {
        std::error_code ec;
        const fs::path resolved = fs::canonical(target.path, ec);
        if (!ec) {
            target.path = resolved;
        }
    }
    if (request.locked && !request.lockedSinceLastChange) {
        removeOrphans(target.path);
    }
    if ((found != 0 || S_ISLNK(target.status.st_mode)) &&
        ::stat(target.path.c_str(), &target.status) != 0) {
        if (errno != ENOENT) {
            throw ArchiveError(target.path.string() + ": " + errnoText(errno));
        }
        return false;
    }
    return true;
}

// The members of an archive too large to index: from the last walk when it
// tells all an addition needs, otherwise from a new walk, remembered.
WalkedMembers walkedMembers(const UpdateTarget& target, const UpdateRequest& request,
                            AdditionSource& source) {
    std::vector<std::uint64_t> wanted = WalkedMembers::wanted(source, request.remove);
    LastWalk* lastWalk = request.kept ? &request.kept->lastWalk() : nullptr;
    if (lastWalk && request.remove.empty() && request.removeAt.empty()) {
        if (auto known = lastWalk->withoutAny(target.path, target.status, wanted)) {
            return WalkedMembers::none(*target.old, known->members, known->end);
        }
    }
    WalkedMembers members = WalkedMembers::walk(*target.old, wanted, request.removeAt);
    wanted = {};
    if (!members.problems().empty()) {
        target.fail("damaged (" + members.problems().front() + ")");
    }
    if (lastWalk) {
        lastWalk->remember(target.path, target.status, {members.count(), members.end()},
                           members.takeHashes());
    }
    return members;
}

// The old archive: its index, or (larger than the request allows) only its
// file, whose headers are then walked.
struct OldArchive {
    std::optional<IndexedMembers> indexed;
    std::optional<WalkedMembers> walked;
};

void openOld(UpdateTarget& target, const UpdateRequest& request, AdditionSource& source,
             OldArchive& old) {
    // What is read is the file of that stat: what we change.
    target.old = Archive::open(
        target.path,
        {.kept = request.kept, .indexLimit = request.indexMemberLimit, .known = &target.status});
    if (target.old) {
        target.end = target.old->endOffset();
        if (!target.old->problems().empty()) {
            target.fail("damaged (" + target.old->problems().front() + ")");
        }
        target.members = &old.indexed.emplace(target.old, request);
        return;
    }
    target.old = Archive::open(target.path, {.index = false});
    struct stat opened {};
    if (!target.old->isFile(target.status) || ::stat(target.path.c_str(), &opened) != 0 ||
        opened.st_size != target.status.st_size) {
        target.fail("changed while being read");
    }
    target.members = &old.walked.emplace(walkedMembers(target, request, source));
    target.end = target.members->end();
}

// Under the change lock: cuts what an append killed before its commit left
// after the end marker.
void cutUncommittedTail(UpdateTarget& target) {
    const auto size = static_cast<std::uint64_t>(target.status.st_size);
    if (size <= target.end + 1) {
        return;
    }
    FileHandle file(::open(target.path.c_str(), O_RDWR | O_CLOEXEC));
    struct stat now {};
    std::uint8_t marker = 1;
    if (!file.valid() || ::fstat(file.get(), &now) != 0 || now.st_ino != target.status.st_ino ||
        now.st_dev != target.status.st_dev || now.st_size != target.status.st_size ||
        ::pread(file.get(), &marker, 1, static_cast<off_t>(target.end)) != 1 || marker != 0) {
        return; // not what was read, or no end marker: the change goes on as it is
    }
    if (::ftruncate(file.get(), static_cast<off_t>(target.end + 1)) != 0 ||
        ::fsync(file.get()) != 0) {
        target.fail("cannot cut what an interrupted change left: " + errnoText(errno));
    }
    if (::fstat(file.get(), &now) == 0) {
        target.status = now;
    }
}

// Before a rewrite copies the old archive: the members of earlier appends
// whose commit is deferred are made reachable.
void commitHeld(const UpdateTarget& target, const UpdateRequest& request) {
    if (!request.deferred) {
        return;
    }
    try {
        request.deferred->commitHeld();
    } catch (const std::system_error& e) {
        target.fail("cannot commit the members added: " + e.code().message());
    }
}

bool canAppend(const UpdateTarget& target, const UpdatePlan& plan) {
    if (!target.old || plan.changesOldMembers()) {
        return false;
    }
    // Only where nothing but the end marker follows the last member: bytes
    // after the marker are no member, and new members are not put behind
    // them (a rewrite ends the archive at its marker).
    const auto size = static_cast<std::uint64_t>(target.status.st_size);
    return size == target.end || size == target.end + 1;
}

// After an append, so that the next command on this archive reads none of
// it again: the grown archive's index from the headers written, or the
// walk remembered grown by the new paths.
void keepAppended(const UpdateTarget& target, const UpdateRequest& request,
                  ArchiveAppender::Appended& appended, bool walked) {
    KeptArchives* kept = request.kept;
    if (!kept || !appended.committed || !appended.nowKnown) {
        return;
    }
    if (walked) {
        if (kept->lastWalk().appended(target.path, target.status, appended.now, appended.end,
                                      std::move(appended.hashes))) {
            // Still too large to index: the next command need not read it to know.
            kept->rememberTooLarge(target.path, appended.now, request.indexMemberLimit);
        }
        return;
    }
    if (appended.headers.empty()) {
        return;
    }
    try {
        const Archive::Appended written{appended.headers, appended.end, appended.now,
                                        std::move(appended.file)};
        Archive::open(target.path,
                      {.kept = kept, .appendedTo = target.old.get(), .written = &written});
    } catch (const std::exception&) {
        // Only a shortcut: the archive is read anew next time.
    }
}

} // namespace

UpdateResult updateArchive(const fs::path& archivePath, const UpdateRequest& request,
                           const WriteOptions& options, const ProgressCallback& progress,
                           const ParallelAdd::Settings& settings) {
    checkOptions(options);
    ListedAdditions listed(request.add);
    AdditionSource& source = request.additions ? *request.additions : listed;
    UpdateTarget target;
    target.path = archivePath;
    OldArchive old;
    if (locate(target, request) && target.status.st_size > 0) {
        openOld(target, request, source, old);
    }
    UpdatePlan plan(request, source, target.members);
    plan.make();
    if (plan.changesNothing()) {
        return plan.takeResult();
    }
    if (target.old && request.locked) {
        cutUncommittedTail(target);
    }
    AdditionWriter writer(plan, options, settings, progress, request.prefetched);
    if (canAppend(target, plan)) {
        ArchiveAppender::Appended appended =
            ArchiveAppender(target, plan, writer, request.deferred).run(old.walked.has_value());
        keepAppended(target, request, appended, old.walked.has_value());
    } else {
        commitHeld(target, request);
        ArchiveRewriter(target, plan, writer, request.deferred).run();
    }
    return plan.takeResult();
}

UpdateResult updateArchive(const fs::path& archivePath, const UpdateRequest& request,
                           const WriteOptions& options, const ProgressCallback& progress) {
    static const ParallelAdd::Settings defaults;
    return updateArchive(archivePath, request, options, progress, defaults);
}

} // namespace kiri::lha
