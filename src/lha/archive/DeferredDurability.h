#pragma once

#include "lha/archive/ArchiveLock.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kiri::lha {

class FileHandle;

// The flushes of consecutive changes of one command of the application
// (packing many files, one change each), made once at its end instead of
// two for every change, while the archive stays readable as it was before
// some change at every moment, a power cut included.
//
// An append makes its members reachable by one byte written over the old
// end marker, and that byte may reach the disk only after the members'
// data. The first append keeps that byte back: its members and those of
// every later append (each committed over its own end marker, behind the
// byte held) are written without a flush, and the archive on disk and for
// every reader ends at the old marker. commitHeld() flushes the data and
// then writes the byte; finish() flushes that too, and the directory of a
// new archive renamed into place. While the byte is held the change lock of
// the archive is kept, so that no other change cuts the members not yet
// reachable as the tail of an interrupted append.
class DeferredDurability {
public:
    DeferredDurability() = default;
    // Commits what is held (best effort): a session that ends takes nothing
    // unreachable with it.
    ~DeferredDurability();
    DeferredDurability(const DeferredDurability&) = delete;
    DeferredDurability& operator=(const DeferredDurability&) = delete;

    // Whether the commit byte of an append to `file` is held.
    bool holds(const std::shared_ptr<const FileHandle>& file) const {
        return held_ && file_ == file;
    }
    bool holdsAny() const { return held_.has_value(); }
    // Whether the change lock of the archive at `archive` (the path a
    // command names) is kept here.
    bool locks(const std::filesystem::path& archive) const;

    // An append to `file` wrote its members after the end marker at
    // `marker`, which would take `firstByte`: the byte is held. Nothing may
    // be held for another file.
    void hold(std::shared_ptr<const FileHandle> file, std::uint64_t marker, std::uint8_t firstByte);
    // The change just made holds a byte: `lock`, the lock it held on
    // `archive`, is kept until the byte is committed. Without a byte held
    // the lock kept is let go.
    void keepLock(const std::filesystem::path& archive, std::optional<ArchiveLock>& lock);
    // A file written and renamed into `directory`: the rename is made
    // durable at the end.
    void syncDirectoryLater(const std::filesystem::path& directory);

    // Flushes the data, then writes the byte held: the members are
    // reachable. The lock stays. Throws std::system_error; the members not
    // committed are then left as the tail that the next change cuts, and
    // the failure is also finish()'s.
    void commitHeld();
    // commitHeld(), and lets the archive's lock go.
    void release();
    // Makes everything written durable and ends: an empty text, or why it
    // could not be done (of this or of an earlier commitHeld()).
    std::string finish();

private:
    std::shared_ptr<const FileHandle> file_; // written since the last flush
    std::optional<std::uint64_t> marker_;
    std::optional<std::uint8_t> held_;
    std::optional<ArchiveLock> lock_;
    std::filesystem::path lockedArchive_;
    std::filesystem::path directory_;
    std::string failure_;
};

} // namespace kiri::lha
