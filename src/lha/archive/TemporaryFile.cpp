#include "lha/archive/TemporaryFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiri::lha {

namespace {

// Whether `name` in `directory` is still the file open as `fd`.
bool namesFile(int directory, const char* name, int fd) {
    struct stat named {
    }, open{};
    return ::fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// O_TMPFILE is refused with these where the file system (or the kernel)
// cannot make unnamed files.
bool unnamedUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

} // namespace

TemporaryFile::TemporaryFile(int directory, FileHandle file, std::string name,
                             std::function<std::string()> hiddenName)
    : directory_(directory), file_(std::move(file)), name_(std::move(name)),
      hiddenName_(std::move(hiddenName)) {
}

TemporaryFile TemporaryFile::create(int directory, std::function<std::string()> hiddenName,
                                    mode_t mode) {
    FileHandle unnamed(::openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    if (unnamed.valid()) {
        // No flock yet: it is taken before the file ever gets a hidden name.
        return TemporaryFile(directory, std::move(unnamed), {}, std::move(hiddenName));
    }
    if (!unnamedUnsupported(errno)) {
        return {};
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = hiddenName();
        FileHandle file(::openat(directory, name.c_str(),
                                 O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!file.valid()) {
            if (errno == EEXIST) {
                continue;
            }
            return {};
        }
        // A later run that found the name before the flock was taken may
        // have removed it as an orphan: then a fresh name.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0 ||
            !namesFile(directory, name.c_str(), file.get())) {
            continue;
        }
        return TemporaryFile(directory, std::move(file), std::move(name), std::move(hiddenName));
    }
    errno = EEXIST;
    return {};
}

TemporaryFile::~TemporaryFile() {
    discardName(); // while the flock is held: nobody else removes it meanwhile
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : directory_(other.directory_), file_(std::move(other.file_)), name_(std::move(other.name_)),
      hiddenName_(std::move(other.hiddenName_)) {
    other.name_.clear();
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    if (this != &other) {
        discardName();
        directory_ = other.directory_;
        file_ = std::move(other.file_);
        name_ = std::move(other.name_);
        other.name_.clear();
        hiddenName_ = std::move(other.hiddenName_);
    }
    return *this;
}

void TemporaryFile::discardName() {
    if (!name_.empty()) {
        ::unlinkat(directory_, name_.c_str(), 0);
        name_.clear();
    }
}

int TemporaryFile::link(const std::string& name) const {
    // AT_EMPTY_PATH first: it costs no path walk through /proc, but kernels
    // before 6.10 allow it only to a caller that may read any directory;
    // once refused, the /proc link serves the rest of the process.
    static std::atomic<bool> emptyPathRefused{false};
    if (!emptyPathRefused.load(std::memory_order_relaxed)) {
        if (::linkat(file_.get(), "", directory_, name.c_str(), AT_EMPTY_PATH) == 0) {
            return 0;
        }
        if (errno != ENOENT && errno != EPERM) {
            return errno;
        }
        emptyPathRefused.store(true, std::memory_order_relaxed);
    }
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", file_.get());
    if (::linkat(AT_FDCWD, procPath, directory_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    return errno;
}

int TemporaryFile::commit(const std::string& name, bool replace) {
    if (name_.empty()) {
        // Linked straight under a free name (EEXIST on a name taken).
        const int linked = link(name);
        if (linked != EEXIST || !replace) {
            return linked;
        }
        // A name in use is replaced by a rename: the file gets a hidden
        // name first, under the flock that keeps it from the orphan sweep.
        ::flock(file_.get(), LOCK_EX | LOCK_NB);
        int error = EEXIST;
        for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
            std::string hidden = hiddenName_();
            error = link(hidden);
            if (error == 0) {
                name_ = std::move(hidden);
            }
        }
        if (error != 0) {
            return error;
        }
    }
    int result = 0;
    if (replace) {
        result = ::renameat(directory_, name_.c_str(), directory_, name.c_str());
    } else {
        result = ::renameat2(directory_, name_.c_str(), directory_, name.c_str(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // File systems without RENAME_NOREPLACE: link() fails on a taken name too.
            result = ::linkat(directory_, name_.c_str(), directory_, name.c_str(), 0);
            if (result == 0) {
                discardName();
            }
        }
    }
    if (result != 0) {
        const int error = errno;
        discardName();
        return error;
    }
    name_.clear();
    return 0;
}

std::size_t TemporaryFile::removeOrphans(int directory,
                                         const std::function<bool(std::string_view)>& isOurs) {
    const int listed = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) {
        return 0;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(listed), ::closedir);
    if (!entries) {
        ::close(listed);
        return 0;
    }
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(entries.get())) {
        const char* name = entry->d_name;
        if ((entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) || !isOurs(name)) {
            continue;
        }
        FileHandle file(::openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (!file.valid() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        // Its writer still holds it: at work, not gone.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0 ||
            !namesFile(directory, name, file.get())) {
            continue;
        }
        if (::unlinkat(directory, name, 0) == 0) {
            ++removed;
        }
    }
    return removed;
}

} // namespace kiri::lha
