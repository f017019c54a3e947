/*
 * Keeps at most one commit byte, one file and one directory pending, and settles them in the order
 * data, byte, the byte's own flush, directory. hold() and syncDirectoryLater() record what is owed
 * and flush at once only when another file or directory takes the slot. commitHeld() writes the
 * byte, release() then drops the lock, and finish() flushes the rest.
 */
#include "lha/archive/DeferredDurability.h"

#include "lha/archive/FileHandle.h"
#include "lha/archive/SiblingFiles.h"

#include <system_error>

namespace kiri::lha {

DeferredDurability::~DeferredDurability() {
    finish();
}

bool DeferredDurability::locks(const std::filesystem::path& archive) const {
    return lock_.has_value() && lockedArchive_ == archive;
}

void DeferredDurability::hold(std::shared_ptr<const FileHandle> file, std::uint64_t marker,
                              std::uint8_t firstByte) {
    if (file_ && file_ != file) {
        file_->sync(); // the last byte committed there, before another file
    }
    file_ = std::move(file);
    marker_ = marker;
    held_ = firstByte;
}

void DeferredDurability::keepLock(const std::filesystem::path& archive,
                                  std::optional<ArchiveLock>& lock) {
    if (!held_) {
        lock_.reset();
        lockedArchive_.clear();
        return;
    }
    if (lock && !locks(archive)) {
        lock_ = std::move(lock);
        // A moved-from optional still has a value: without the reset the caller would seem to hold
        // the lock.
        lock.reset();
        lockedArchive_ = archive;
    }
}

void DeferredDurability::syncDirectoryLater(const std::filesystem::path& directory) {
    if (!directory_.empty() && directory_ != directory) {
        syncDirectory(directory_);
    }
    // An empty directory_ means nothing is owed, so an empty path is kept as ".".
    directory_ = directory.empty() ? std::filesystem::path(".") : directory;
}

void DeferredDurability::commitHeld() {
    if (!held_) {
        return;
    }
    const std::uint8_t byte = *held_;
    const std::uint64_t marker = *marker_;
    // Cleared before the flush, so that after a failure neither finish() nor the destructor tries
    // this byte again.
    held_.reset();
    marker_.reset();
    try {
        file_->sync();
        file_->writeAt(marker, &byte, 1);
    } catch (const std::system_error& e) {
        file_.reset();
        failure_ = std::string("cannot commit the members added: ") + e.code().message();
        throw;
    }
}

void DeferredDurability::release() {
    try {
        commitHeld();
    } catch (...) {
        lock_.reset();
        throw;
    }
    lock_.reset();
    lockedArchive_.clear();
}

std::string DeferredDurability::finish() {
    try {
        release();
        if (file_) {
            file_->sync();
        }
    } catch (const std::system_error& e) {
        // The first failure's text stands: commitHeld() sets its own before it throws.
        if (failure_.empty()) {
            failure_ = std::string("cannot make the archive durable: ") + e.code().message();
        }
    }
    file_.reset();
    if (!directory_.empty()) {
        syncDirectory(directory_);
        directory_.clear();
    }
    std::string failure = std::move(failure_);
    failure_.clear();
    return failure;
}

} // namespace kiri::lha
