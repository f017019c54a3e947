/*
 * Makes one temporary directory per object and removes it again. The constructor tries the
 * numbered name, then takes over an existing directory of that name, then asks for a unique one;
 * if all of these fail, path_ stays empty and Remove does nothing. Deleting works on entries
 * relative to an opened directory descriptor, not on full path names.
 */
#include "app/WorkDirectory.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiri::app {

namespace {

// An existing directory we may take over: a real directory (not a link),
// owned by us, mode 0700.
bool IsOurPrivateDirectory(const QByteArray& path) {
    struct stat status {};
    if (lstat(path.constData(), &status) != 0) {
        return false;
    }
    // The mask 07777 also covers the setuid, setgid and sticky bits, so a directory with mode
    // 02700 is refused.
    return S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
           (status.st_mode & 07777) == 0700;
}

// Removes everything inside the directory open at `fd`; entries are looked at
// with fstatat(AT_SYMLINK_NOFOLLOW) and subdirectories opened with
// O_NOFOLLOW, so a symbolic link is only ever unlinked.
void RemoveContents(int fd) {
    // closedir closes the descriptor it was given, so the listing gets a duplicate; the caller
    // still owns fd and closes it.
    const int listFd = dup(fd);
    if (listFd < 0) {
        return;
    }
    DIR* listing = fdopendir(listFd);
    if (listing == nullptr) {
        close(listFd);
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        struct stat status {};
        if (fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            const int child = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                RemoveContents(child);
                close(child);
            }
            // This succeeds only on an empty directory, hence the recursion first. If something
            // inside could not be removed, the directory stays.
            unlinkat(fd, name, AT_REMOVEDIR);
        } else {
            unlinkat(fd, name, 0);
        }
    }
    closedir(listing);
}

} // namespace

WorkDirectory::WorkDirectory(int instanceNumber, const QString& parent) {
    QString base = parent.isEmpty() ? DefaultParent() : parent;
    while (base.size() > 1 && base.endsWith(u'/')) {
        base.chop(1);
    }
    const QString wanted = base + QStringLiteral("/LH_TMP") + QString::number(instanceNumber);
    const QByteArray wantedBytes = QFile::encodeName(wanted);
    if (mkdir(wantedBytes.constData(), 0700) == 0) {
        chmod(wantedBytes.constData(), 0700); // whatever the umask left
        path_ = wanted;
        return;
    }
    // errno still comes from mkdir and is tested before lstat can change it.
    if (errno == EEXIST && IsOurPrivateDirectory(wantedBytes)) {
        path_ = wanted;
        takenOver_ = true;
        return;
    }
    // Taken by someone else, or not a directory of ours: a fresh unique name.
    QByteArray pattern = wantedBytes + ".XXXXXX";
    // mkdtemp replaces the six X in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = QFile::decodeName(pattern);
    }
}

WorkDirectory::~WorkDirectory() {
    Remove();
}

std::filesystem::path WorkDirectory::FilesystemPath() const {
    return std::filesystem::path(QFile::encodeName(path_).toStdString());
}

void WorkDirectory::Remove() {
    if (path_.isEmpty()) {
        return;
    }
    CleanWorkDirectory(FilesystemPath());
    // Cleared even if the cleaning failed, so the destructor does not try again after an explicit
    // Remove.
    path_.clear();
}

QString WorkDirectory::DefaultParent() {
    const QString tmp = qEnvironmentVariable("TMPDIR");
    if (!tmp.isEmpty() && QDir::isAbsolutePath(tmp) && QDir(tmp).exists()) {
        return tmp;
    }
    return QStringLiteral("/tmp");
}

bool CleanWorkDirectory(const std::filesystem::path& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT;
    }
    RemoveContents(fd);
    close(fd);
    return rmdir(dir.c_str()) == 0 || errno == ENOENT;
}

void DeletePlainFiles(const std::filesystem::path& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    // From here the listing owns fd and closedir closes it; a separate close is needed only when
    // fdopendir fails.
    DIR* listing = fdopendir(fd);
    if (listing == nullptr) {
        close(fd);
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        struct stat status {};
        // "." and ".." need no test by name, since they are directories and fail S_ISREG.
        if (fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode)) {
            unlinkat(fd, entry->d_name, 0);
        }
    }
    closedir(listing);
}

} // namespace kiri::app
