#include "unzip/TargetDirectory.h"

#include "unzip/Error.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiri::unzip {

namespace {

std::string errnoText(int error) {
    return std::strerror(error);
}

constexpr std::string_view temporaryPrefix = ".kiri-unzip-";
constexpr const char temporaryDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t temporaryLength = 10;

// ".kiri-unzip-" and ten letters or digits.
std::string temporaryName() {
    static std::mt19937_64 generator{std::random_device{}()};
    std::string name(temporaryPrefix);
    for (std::size_t i = 0; i < temporaryLength; ++i) {
        name += temporaryDigits[generator() % (sizeof temporaryDigits - 1)];
    }
    return name;
}

bool isTemporaryName(std::string_view name) {
    return name.size() == temporaryPrefix.size() + temporaryLength &&
           name.starts_with(temporaryPrefix) &&
           name.find_first_not_of(temporaryDigits, temporaryPrefix.size()) == std::string::npos;
}

bool exists(int directory, const std::string& name) {
    struct stat st;
    return fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether `name` in `directory` is still the file open as `fd`.
bool namesFile(int directory, const char* name, int fd) {
    struct stat named {
    }, open{};
    return fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Gives the unnamed file open as `fd` the name `name` in `directory`; 0, or
// -1 with errno. AT_EMPTY_PATH first: it costs no path walk through /proc,
// but kernels before 6.10 allow it only to a caller that may read any
// directory, so once refused the /proc link serves the rest of the process.
int linkUnnamed(int fd, int directory, const std::string& name) {
    static std::atomic<bool> emptyPathRefused{false};
    if (!emptyPathRefused.load(std::memory_order_relaxed)) {
        if (linkat(fd, "", directory, name.c_str(), AT_EMPTY_PATH) == 0) {
            return 0;
        }
        if (errno != ENOENT && errno != EPERM) {
            return -1;
        }
        emptyPathRefused.store(true, std::memory_order_relaxed);
    }
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, procPath, directory, name.c_str(), AT_SYMLINK_FOLLOW);
}

// A file being extracted, which nobody sees under its final name before it
// is complete: unnamed (O_TMPFILE) where the file system allows, so that a
// killed extraction leaves nothing, else under a hidden name. While it has
// a name the writer holds an flock on it, which tells a later extraction
// that it is not an orphan (see removeOrphans()).
class TemporaryEntry {
public:
    TemporaryEntry(int directory, mode_t mode, const std::string& shownName)
        : directory_(directory) {
        file_ = UniqueFd(openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
        if (file_) {
            return; // the flock is taken only if it ever gets a hidden name
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            throw MemberError("cannot create " + shownName + ": " + errnoText(errno));
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = temporaryName();
            UniqueFd file(openat(directory, name.c_str(),
                                 O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (!file && errno != EEXIST) {
                throw MemberError("cannot create " + shownName + ": " + errnoText(errno));
            }
            // Not removed as an orphan between its creation and the flock.
            if (file && flock(file.get(), LOCK_EX | LOCK_NB) == 0 &&
                namesFile(directory, name.c_str(), file.get())) {
                file_ = std::move(file);
                name_ = std::move(name);
                return;
            }
        }
        throw MemberError("cannot create a temporary file for " + shownName);
    }
    ~TemporaryEntry() { discardName(); }
    TemporaryEntry(const TemporaryEntry&) = delete;
    TemporaryEntry& operator=(const TemporaryEntry&) = delete;

    int fd() const { return file_.get(); }

    // Gives the file its final name: over what is there with `replace`;
    // without, false when the name is taken.
    bool commit(const std::string& finalName, bool replace) {
        if (name_.empty()) {
            // Linked straight under a free name; a name in use is replaced
            // by a rename, for which the file takes a hidden name first.
            if (link(finalName) == 0) {
                return true;
            }
            if (errno != EEXIST) {
                throw MemberError("cannot rename into place: " + errnoText(errno));
            }
            if (!replace) {
                return false;
            }
            nameHidden();
        }
        int result = 0;
        if (replace) {
            result = renameat(directory_, name_.c_str(), directory_, finalName.c_str());
        } else {
            result = renameat2(directory_, name_.c_str(), directory_, finalName.c_str(),
                               RENAME_NOREPLACE);
            if (result != 0 && (errno == EINVAL || errno == ENOSYS) &&
                linkat(directory_, name_.c_str(), directory_, finalName.c_str(), 0) == 0) {
                discardName(); // linked: the hidden name goes
                return true;
            }
            if (result != 0 && errno == EEXIST) {
                return false;
            }
        }
        if (result != 0) {
            throw MemberError("cannot rename into place: " + errnoText(errno));
        }
        name_.clear();
        return true;
    }

private:
    int link(const std::string& name) const { return linkUnnamed(file_.get(), directory_, name); }
    // The unnamed file under a hidden name, for a rename over the final one.
    void nameHidden() {
        // Held from before it has a name: no later run takes it for an orphan.
        flock(file_.get(), LOCK_EX | LOCK_NB);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = temporaryName();
            if (link(name) == 0) {
                name_ = std::move(name);
                return;
            }
            if (errno != EEXIST) {
                break;
            }
        }
        throw MemberError("cannot rename into place: " + errnoText(errno));
    }
    void discardName() {
        if (!name_.empty()) {
            unlinkat(directory_, name_.c_str(), 0);
            name_.clear();
        }
    }

    int directory_;
    UniqueFd file_;
    std::string name_;
};

// Removes the temporary files that killed extractions left in `directory`:
// those whose flock can be taken have no writer any more.
void removeOrphans(int directory) {
    UniqueFd listed(openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* entries = listed ? fdopendir(listed.get()) : nullptr;
    if (!entries) {
        return;
    }
    listed.release();
    while (const dirent* entry = readdir(entries)) {
        const char* name = entry->d_name;
        if ((entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) || !isTemporaryName(name)) {
            continue;
        }
        UniqueFd file(openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (file && fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode) &&
            flock(file.get(), LOCK_EX | LOCK_NB) == 0 && namesFile(directory, name, file.get())) {
            unlinkat(directory, name, 0);
        }
    }
    closedir(entries);
}

} // namespace

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = other.release();
    }
    return *this;
}

int UniqueFd::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

TargetDirectory::TargetDirectory(const std::filesystem::path& path) : path_(path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    fd_ = UniqueFd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd_) {
        throw ArchiveError("cannot use the target directory " + path.string() + ": " +
                           errnoText(errno));
    }
}

UniqueFd TargetDirectory::openDirectory(const std::vector<std::string>& components) const {
    UniqueFd current(dup(fd_.get()));
    for (const auto& component : components) {
        if (mkdirat(current.get(), component.c_str(), 0777) != 0 && errno != EEXIST) {
            throw MemberError("cannot create directory " + component + ": " + errnoText(errno));
        }
        int next = openat(current.get(), component.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            throw MemberError(errno == ELOOP || errno == ENOTDIR
                                  ? component + " in the target is not a directory (or a link)"
                                  : "cannot open directory " + component + ": " + errnoText(errno));
        }
        current = UniqueFd(next);
    }
    return current;
}

int TargetDirectory::directoryFor(const std::vector<std::string>& components) const {
    if (!kept_ || components != keptComponents_) {
        forgetDirectory();
        UniqueFd directory = openDirectory(components);
        clearOrphans(directory.get());
        kept_ = std::move(directory);
        keptComponents_ = components;
    }
    return kept_.get();
}

void TargetDirectory::forgetDirectory() const {
    kept_ = UniqueFd();
    keptComponents_.clear();
}

bool TargetDirectory::writeFile(int directory, const std::string& name, const Producer& produce,
                                std::uint32_t mode, std::int64_t modified, bool overwrite) const {
    clearOrphans(directory);
    if (!overwrite && exists(directory, name)) {
        return false;
    }
    TemporaryEntry temporary(directory, static_cast<mode_t>((mode & 0777) | 0400), name);
    produce(temporary.fd());

    struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(modified), 0}};
    futimens(temporary.fd(), times);
    return temporary.commit(name, overwrite);
}

void TargetDirectory::clearOrphans(int directory) const {
    if (kept_ && directory == kept_.get() && !cleared_.empty()) {
        return; // cleared when it was opened
    }
    struct stat st {};
    if (fstat(directory, &st) == 0 && cleared_.insert({st.st_dev, st.st_ino}).second) {
        removeOrphans(directory);
    }
}

bool TargetDirectory::writeSymlink(int directory, const std::string& name,
                                   const std::string& linkTarget, bool overwrite) const {
    clearOrphans(directory);
    if (!overwrite && exists(directory, name)) {
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string tempName = temporaryName();
        if (symlinkat(linkTarget.c_str(), directory, tempName.c_str()) == 0) {
            if (renameat(directory, tempName.c_str(), directory, name.c_str()) != 0) {
                const int error = errno;
                unlinkat(directory, tempName.c_str(), 0);
                throw MemberError("cannot rename into place: " + errnoText(error));
            }
            return true;
        }
        if (errno != EEXIST) {
            throw MemberError("cannot create link " + name + ": " + errnoText(errno));
        }
    }
    throw MemberError("cannot create a temporary link for " + name);
}

} // namespace kiri::unzip
