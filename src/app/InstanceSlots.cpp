#include "app/InstanceSlots.h"

#include "app/WorkDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiri::app {

namespace {

// How many slots are looked at at most; far beyond copies a person runs.
constexpr int kMaxSlots = 1000;

QByteArray SlotFile(const QString& directory, int number) {
    return QFile::encodeName(directory + QStringLiteral("/slot") + QString::number(number) +
                             QStringLiteral(".lock"));
}

int OpenSlot(const QByteArray& path) {
    return open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// A directory of ours for the lock files: created 0700 when missing, else
// accepted only as a real directory that we own and nobody else may write.
bool UsableLockDirectory(const QString& directory) {
    const QByteArray path = QFile::encodeName(directory);
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat status {};
    return lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == geteuid() && (status.st_mode & 0022) == 0;
}

// What names one settings file whatever the path it was given by: absolute,
// with its directory's links resolved where the directory exists.
QByteArray SettingsIdentity(const QString& settingsFile) {
    if (settingsFile.isEmpty()) {
        return {};
    }
    const QFileInfo file(settingsFile);
    const QString directory = QFileInfo(file.absolutePath()).canonicalFilePath();
    const QString path =
        directory.isEmpty() ? file.absoluteFilePath() : directory + u'/' + file.fileName();
    return QFile::encodeName(path);
}

} // namespace

InstanceSlot::InstanceSlot(const QString& directory, const QString& settingsFile)
    : directory_(directory.isEmpty() ? DefaultDirectory() : directory),
      settingsIdentity_(SettingsIdentity(settingsFile)) {
    if (!UsableLockDirectory(directory_)) {
        return;
    }
    for (int number = 0; number < kMaxSlots; ++number) {
        const int fd = OpenSlot(SlotFile(directory_, number));
        if (fd < 0) {
            continue;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            number_ = number;
            // The lock is what counts; the name written is read by the
            // others only while it is held.
            if (ftruncate(fd, 0) == 0 && !settingsIdentity_.isEmpty()) {
                [[maybe_unused]] const auto written = pwrite(
                    fd, settingsIdentity_.constData(), std::size_t(settingsIdentity_.size()), 0);
            }
            return;
        }
        close(fd);
    }
}

InstanceSlot::~InstanceSlot() {
    if (fd_ >= 0) {
        close(fd_); // releases the lock; the file stays for the next copy
    }
}

bool InstanceSlot::SlotHeld(int number) const {
    if (fd_ >= 0 && number == number_) {
        return true;
    }
    const QByteArray path = SlotFile(directory_, number);
    const int fd = open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false; // never created: never held
    }
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

template <typename Test> bool InstanceSlot::AnotherHeldSlot(Test test) const {
    const QStringList names =
        QDir(directory_).entryList({QStringLiteral("slot*.lock")}, QDir::Files | QDir::System);
    for (const QString& name : names) {
        bool ok = false;
        const int number = name.mid(4, name.size() - 9).toInt(&ok);
        if (ok && !(fd_ >= 0 && number == number_) && SlotHeld(number) && test(number)) {
            return true;
        }
    }
    return false;
}

bool InstanceSlot::AnotherCopyRuns() const {
    return AnotherHeldSlot([](int) { return true; });
}

bool InstanceSlot::AnotherCopySharesSettings() const {
    return AnotherHeldSlot([this](int number) {
        const QByteArray recorded = RecordedSettings(number);
        return recorded.isEmpty() || settingsIdentity_.isEmpty() || recorded == settingsIdentity_;
    });
}

QByteArray InstanceSlot::RecordedSettings(int number) const {
    const int fd =
        open(SlotFile(directory_, number).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    QByteArray recorded(4096, Qt::Uninitialized);
    const ssize_t got = pread(fd, recorded.data(), std::size_t(recorded.size()), 0);
    close(fd);
    recorded.truncate(got > 0 ? qsizetype(got) : 0);
    return recorded;
}

QString InstanceSlot::DefaultDirectory() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QDir(runtime).exists()) {
        return runtime + QStringLiteral("/kiri");
    }
    return WorkDirectory::DefaultParent() + QStringLiteral("/kiri-") + QString::number(geteuid());
}

} // namespace kiri::app
