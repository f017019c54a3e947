/*
 * Finds the mounted volumes to offer in a drive box and sorts each into a kind, from which its
 * text and picture follow. mounted() drops pseudo file systems, system mounts and mount points
 * that are not directories, then asks kindOf() about what is left. kindOf() goes by file system
 * type first, then by mount point, and last by the removable flag the kernel shows below
 * /sys/block. No state is kept between calls, so every call of mounted() shows the mounts of that
 * moment.
 */
#include "dialogs/VolumeList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

namespace kiri::dialogs {

namespace {

bool isPseudoFileSystem(const QString& type) {
    static const QStringList pseudo = {
        "proc",     "sysfs",      "devpts",     "cgroup",          "cgroup2",    "mqueue",
        "debugfs",  "tracefs",    "securityfs", "pstore",          "bpf",        "autofs",
        "configfs", "fusectl",    "hugetlbfs",  "binfmt_misc",     "nsfs",       "efivarfs",
        "devtmpfs", "rpc_pipefs", "selinuxfs",  "fuse.gvfsd-fuse", "fuse.portal"};
    return pseudo.contains(type);
}

// A prefix counts only as a whole path component: /dev/shm is a system mount, /development is not.
bool isSystemMount(const QString& root) {
    for (const char* prefix : {"/proc", "/sys", "/dev", "/run"}) {
        const QString p = QString::fromLatin1(prefix);
        if (root == p || root.startsWith(p + u'/')) {
            // Removable media are mounted below /run/media.
            return !root.startsWith(QStringLiteral("/run/media/"));
        }
    }
    return false;
}

bool deviceIsRemovable(const QString& device) {
    if (!device.startsWith(QStringLiteral("/dev/"))) {
        return false;
    }
    // Only the whole disk has the flag file. When it cannot be opened, the device counts as not
    // removable.
    QString name = QFileInfo(device).fileName();
    // The whole disk of a partition: sdb1 -> sdb, mmcblk0p1 -> mmcblk0.
    static const QRegularExpression partition(QStringLiteral("^(mmcblk\\d+|nvme\\d+n\\d+)p\\d+$"));
    if (const auto match = partition.match(name); match.hasMatch()) {
        name = match.captured(1);
    } else {
        static const QRegularExpression digits(QStringLiteral("\\d+$"));
        name.remove(digits);
    }
    QFile flag(QStringLiteral("/sys/block/") + name + QStringLiteral("/removable"));
    return flag.open(QIODevice::ReadOnly) && flag.readAll().trimmed() == "1";
}

} // namespace

QString Volume::displayText() const {
    if (kind == VolumeKind::Fixed && !label.isEmpty()) {
        return root + u' ' + label;
    }
    return root;
}

// The order of the tests decides: an NFS share below /media is Network and an ISO image there is
// Other, because the type is tested before the mount point.
VolumeKind VolumeList::kindOf(const QString& fileSystemType, const QString& device,
                              const QString& root) {
    const QString type = fileSystemType.toLower();
    if (type == u"tmpfs" || type == u"ramfs") {
        return VolumeKind::Ram;
    }
    if (type.startsWith(u"nfs") || type == u"cifs" || type.startsWith(u"smb") ||
        type == u"fuse.sshfs" || type == u"9p" || type == u"afs" || type == u"davfs") {
        return VolumeKind::Network;
    }
    if (type == u"iso9660" || type == u"udf") {
        return VolumeKind::Other;
    }
    if (root.startsWith(u"/media/") || root.startsWith(u"/run/media/") ||
        deviceIsRemovable(device)) {
        return VolumeKind::Removable;
    }
    return VolumeKind::Fixed;
}

std::vector<Volume> VolumeList::mounted() {
    std::vector<Volume> volumes;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        const QString root = storage.rootPath();
        const QString type = QString::fromLatin1(storage.fileSystemType());
        // The directory test leaves out single files that are bind-mounted, as containers do.
        if (!storage.isValid() || isPseudoFileSystem(type) || isSystemMount(root) ||
            !QFileInfo(root).isDir()) {
            continue;
        }
        Volume volume;
        volume.root = root;
        volume.label = storage.name();
        volume.fileSystemType = type;
        volume.kind = kindOf(type, QString::fromLocal8Bit(storage.device()), root);
        volumes.push_back(volume);
    }
    std::sort(volumes.begin(), volumes.end(),
              [](const Volume& a, const Volume& b) { return a.root < b.root; });
    // "/" sorts before every other absolute path, so looking at the front is enough. When the
    // filters dropped it, a bare entry without label or type stands in, and the list is never
    // empty.
    if (volumes.empty() || volumes.front().root != u"/") {
        volumes.insert(volumes.begin(), Volume{QStringLiteral("/"), {}, {}, VolumeKind::Fixed});
    }
    return volumes;
}

QString VolumeList::rootOf(const QString& path) {
    const QStorageInfo storage(path);
    if (!storage.isValid()) {
        return QStringLiteral("/");
    }
    const QString root = storage.rootPath();
    // A mount the drive box leaves out (a bind-mounted file's directory, a
    // system mount) gives way to the root of the whole tree.
    if (isSystemMount(root) && !path.startsWith(root)) {
        return QStringLiteral("/");
    }
    return root;
}

bool VolumeList::isReady(const QString& root) {
    const QStorageInfo storage(root);
    const QFileInfo info(root);
    // For a directory, the execute permission is the right to enter it; without it the names could
    // be listed but nothing below them reached.
    return storage.isValid() && storage.isReady() && info.isDir() && info.isReadable() &&
           info.isExecutable();
}

int VolumeList::pictureFor(const QString& itemText, VolumeKind kind) {
    const QString text = itemText.toLower();
    // The text is tested before the kind, so a fixed volume whose label contains one of these
    // words gets 129 too.
    if (text.contains(u"ramd") || text.contains(u"rdv") || text.contains(u"vdisk") ||
        kind == VolumeKind::Ram) {
        return 129;
    }
    switch (kind) {
    case VolumeKind::Removable:
        return 128;
    case VolumeKind::Fixed:
        return 127;
    // Network and Other share this picture; Ram has returned above.
    default:
        return 176;
    }
}

} // namespace kiri::dialogs
