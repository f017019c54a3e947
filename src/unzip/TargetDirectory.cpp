#include "unzip/TargetDirectory.h"

#include "unzip/Error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace kiri::unzip {

namespace {

std::string errnoText(int error) {
    return std::strerror(error);
}

std::string temporaryName() {
    static std::mt19937_64 generator{std::random_device{}()};
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".kiri-unzip-";
    for (int i = 0; i < 10; ++i) {
        name += digits[generator() % (sizeof digits - 1)];
    }
    return name;
}

bool exists(int directory, const std::string& name) {
    struct stat st;
    return fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Removes a temporary name unless it was renamed into place.
class TemporaryEntry {
public:
    TemporaryEntry(int directory, std::string name)
        : directory_(directory), name_(std::move(name)) {}
    ~TemporaryEntry() {
        if (!name_.empty()) {
            unlinkat(directory_, name_.c_str(), 0);
        }
    }
    TemporaryEntry(const TemporaryEntry&) = delete;
    TemporaryEntry& operator=(const TemporaryEntry&) = delete;

    const std::string& name() const { return name_; }
    void commit(const std::string& finalName) {
        if (renameat(directory_, name_.c_str(), directory_, finalName.c_str()) != 0) {
            throw MemberError("cannot rename into place: " + errnoText(errno));
        }
        name_.clear();
    }

private:
    int directory_;
    std::string name_;
};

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

bool TargetDirectory::writeFile(int directory, const std::string& name, const Producer& produce,
                                std::uint32_t mode, std::int64_t modified, bool overwrite) const {
    if (!overwrite && exists(directory, name)) {
        return false;
    }
    UniqueFd file;
    std::string tempName;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        tempName = temporaryName();
        file = UniqueFd(openat(directory, tempName.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               static_cast<mode_t>((mode & 0777) | 0400)));
        if (!file && errno != EEXIST) {
            throw MemberError("cannot create " + name + ": " + errnoText(errno));
        }
    }
    if (!file) {
        throw MemberError("cannot create a temporary file for " + name);
    }
    TemporaryEntry temporary(directory, tempName);
    produce(file.get());

    struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(modified), 0}};
    futimens(file.get(), times);
    if (close(file.release()) != 0) {
        throw MemberError("cannot write " + name + ": " + errnoText(errno));
    }
    temporary.commit(name);
    return true;
}

bool TargetDirectory::writeSymlink(int directory, const std::string& name,
                                   const std::string& linkTarget, bool overwrite) const {
    if (!overwrite && exists(directory, name)) {
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string tempName = temporaryName();
        if (symlinkat(linkTarget.c_str(), directory, tempName.c_str()) == 0) {
            TemporaryEntry temporary(directory, tempName);
            temporary.commit(name);
            return true;
        }
        if (errno != EEXIST) {
            throw MemberError("cannot create link " + name + ": " + errnoText(errno));
        }
    }
    throw MemberError("cannot create a temporary link for " + name);
}

} // namespace kiri::unzip
