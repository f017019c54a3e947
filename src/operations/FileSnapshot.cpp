#include "operations/FileSnapshot.h"

#include <sys/stat.h>

namespace kiri::operations {

namespace {

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

FileSnapshot FileSnapshot::Of(const std::filesystem::path& path) {
    FileSnapshot snapshot;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return snapshot;
    }
    snapshot.exists_ = true;
    snapshot.regular_ = S_ISREG(status.st_mode);
    snapshot.device_ = status.st_dev;
    snapshot.inode_ = status.st_ino;
    snapshot.size_ = status.st_size;
    snapshot.modified_ = status.st_mtim;
    snapshot.changed_ = status.st_ctim;
    return snapshot;
}

bool FileSnapshot::WrittenSince(const FileSnapshot& earlier) const {
    if (!exists_) {
        return false;
    }
    if (!earlier.exists_) {
        return true;
    }
    return device_ != earlier.device_ || inode_ != earlier.inode_ || size_ != earlier.size_ ||
           !sameTime(modified_, earlier.modified_) || !sameTime(changed_, earlier.changed_);
}

} // namespace kiri::operations

#include <unistd.h>

namespace kiri::operations {

bool IsReadOnlyFile(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return false;
    }
    if (::geteuid() == 0) {
        return (status.st_mode & 0222) == 0;
    }
    return ::access(path.c_str(), W_OK) != 0;
}

} // namespace kiri::operations
