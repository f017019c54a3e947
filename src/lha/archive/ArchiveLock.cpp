#include "lha/archive/ArchiveLock.h"

#include "lha/Error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>

namespace fs = std::filesystem;

namespace kiri::lha {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void pause(long milliseconds) {
    timespec rest{0, milliseconds * 1'000'000L};
    while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

} // namespace

ArchiveLock::ArchiveLock(const fs::path& path, const KeepWaiting& keepWaiting) {
    const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
    while (true) {
        FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        const bool creating = !file.valid() && errno == ENOENT;
        if (!file.valid() && !creating) {
            throw ArchiveError(path.string() + ": cannot open: " + errnoText(errno));
        }
        if (creating) {
            file = FileHandle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!file.valid()) {
                // Nothing to lock it by: the change fails to create the
                // archive there, or meets a name another creator linked.
                held_ = true;
                return;
            }
        }
        if (!lock(file, keepWaiting)) {
            return;
        }
        // The path must still name what was locked: a change that ended
        // meanwhile may have renamed a new archive over it, removed it, or
        // (while the directory was locked) created it.
        struct stat locked {
        }, named{};
        const bool found = ::stat(path.c_str(), &named) == 0;
        const bool gone = !found && errno == ENOENT;
        ::fstat(file.get(), &locked);
        const bool stillNamed = creating ? !found : found && sameFile(locked, named);
        // Neither there nor gone (no access now): the change reports it.
        if (stillNamed || (!found && !gone)) {
            file_ = std::move(file);
            held_ = true;
            return;
        }
    }
}

ArchiveLock ArchiveLock::heldElsewhere() {
    ArchiveLock lock;
    lock.held_ = true;
    lock.elsewhere_ = true;
    return lock;
}

bool ArchiveLock::lock(const FileHandle& file, const KeepWaiting& keepWaiting) {
    while (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            throw ArchiveError("cannot lock the archive: " + errnoText(errno));
        }
        waited_ = true;
        if (!keepWaiting) {
            while (::flock(file.get(), LOCK_EX) != 0) {
                if (errno != EINTR) {
                    throw ArchiveError("cannot lock the archive: " + errnoText(errno));
                }
            }
            return true;
        }
        if (!keepWaiting(!asked_)) {
            return false;
        }
        asked_ = true;
        pause(100);
    }
    return true;
}

} // namespace kiri::lha
