#pragma once

#include <sys/stat.h>
#include <time.h>

namespace kiri::lha {

// What tells that a file is still the one an earlier stat() described: the
// same inode on the same device, with the same size, modification time and
// change time. The change time catches a file rewritten in place to the
// same size whose modification time was put back (utimensat cannot set it).
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    static FileIdentity of(const struct stat& st) {
        return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool matches(const struct stat& st) const {
        return device == st.st_dev && inode == st.st_ino && size == st.st_size &&
               same(mtime, st.st_mtim) && same(ctime, st.st_ctim);
    }

private:
    static bool same(const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }
};

} // namespace kiri::lha
