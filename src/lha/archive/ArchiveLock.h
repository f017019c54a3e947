#pragma once

#include "lha/archive/FileHandle.h"

#include <filesystem>
#include <functional>

namespace kiri::lha {

// The exclusive advisory lock (flock) that a change of an archive holds
// from its planning to its end, so that two changes of one archive (two
// processes, or the program and a tool) run one after the other and
// neither loses the other's members. Readers take none: they only ever see
// a committed archive.
//
// An archive that exists is locked through its file (a symbolic link is
// followed to it). A rewrite renames a new file over it, so a change that
// waited on the old file checks that the path still names what it locked
// and otherwise locks the new file. An archive that does not exist yet is
// locked through its directory: two runs creating it take turns there, and
// the second one finds the archive made and locks that instead. Creating
// archives in one directory is thereby serialised, which costs little; a
// change of an existing archive does not touch the directory's lock.
class ArchiveLock {
public:
    // Asked while another change holds the archive: at once with `first`,
    // then about every 100 ms; false gives up.
    using KeepWaiting = std::function<bool(bool first)>;

    // Takes the lock for a change of the archive at `path`. Without
    // `keepWaiting` it waits as long as it takes. Throws ArchiveError when
    // the archive cannot be opened to be locked.
    ArchiveLock(const std::filesystem::path& path, const KeepWaiting& keepWaiting);
    // The lock of a change whose archive this process already holds
    // locked elsewhere (DeferredDurability): held, with no file of its own.
    static ArchiveLock heldElsewhere();

    // False when the wait was given up.
    bool held() const { return held_; }
    // Whether this is heldElsewhere().
    bool elsewhere() const { return elsewhere_; }
    // Whether another change held the archive first: what this process
    // keeps of the archive may describe a file that has been replaced since.
    bool waited() const { return waited_; }

private:
    ArchiveLock() = default;
    // Locks `file`: false when the wait was given up.
    bool lock(const FileHandle& file, const KeepWaiting& keepWaiting);

    FileHandle file_;
    bool held_ = false;
    bool elsewhere_ = false;
    bool waited_ = false;
    bool asked_ = false;
};

} // namespace kiri::lha
