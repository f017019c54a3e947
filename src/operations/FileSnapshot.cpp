/*
 * Takes a picture of a path's status so that two pictures, one from before a run and one from
 * after, tell whether the run wrote the file. The read-only test and the replacing copy for the
 * operations stand beside it. A failed status call is an ordinary result here: the path then
 * counts as absent, or as not read-only.
 */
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
    // lstat describes a symbolic link itself, not its target.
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
    // A rewrite of equal size still shows in the times, and a file renamed into place shows in its
    // inode.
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
    // access() would let the superuser write a 0444 file, so the mode bits decide: 0444 is
    // read-only, 0644 is not.
    if (::geteuid() == 0) {
        return (status.st_mode & 0222) == 0;
    }
    return ::access(path.c_str(), W_OK) != 0;
}

} // namespace kiri::operations

namespace kiri::operations {

QString ReplaceWithCopy(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    // The same directory means the same file system, which the rename needs.
    const fs::path temporary = to.parent_path() / (".kiri-copy-" + to.filename().string());
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, error);
    if (!error) {
        fs::rename(temporary, to, error);
    }
    if (error) {
        // A separate code keeps the first failure's reason for the return value.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return QString::fromStdString(error.message());
    }
    return {};
}

} // namespace kiri::operations
