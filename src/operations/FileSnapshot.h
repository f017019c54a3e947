#pragma once

#include <QString>
#include <ctime>
#include <filesystem>
#include <sys/types.h>

namespace kiri::operations {

// What a path held at one moment: whether anything was there, and enough of
// its status (inode, size, modification and change times) to tell whether a
// run wrote it since. The change time moves with every write, rename or
// time stamp, and not otherwise, so a member the library skipped leaves the
// snapshot as it was.
class FileSnapshot {
public:
    static FileSnapshot Of(const std::filesystem::path& path);

    bool Exists() const { return exists_; }
    bool IsRegularFile() const { return regular_; }
    // Whether `later` shows a file written after this snapshot was taken.
    bool WrittenSince(const FileSnapshot& earlier) const;

private:
    bool exists_ = false;
    bool regular_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t size_ = 0;
    timespec modified_{};
    timespec changed_{};
};

// A path as the commands and messages write it.
inline QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}
inline std::filesystem::path FilesystemPath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

} // namespace kiri::operations

namespace kiri::operations {

// Whether a file that exists must not be changed: no write permission for
// us, and for the superuser (whom permissions do not stop) no write bit at
// all, the way a file is marked read-only.
bool IsReadOnlyFile(const std::filesystem::path& path);

} // namespace kiri::operations

namespace kiri::operations {

// Copies `from` to `to`, replacing what is there: written to a temporary
// file beside `to` and renamed over it, so a failed copy (a full disk)
// leaves `to` as it was. Returns the reason of a failure, empty on success.
QString ReplaceWithCopy(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace kiri::operations
