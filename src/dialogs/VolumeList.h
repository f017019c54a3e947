#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace kiri::dialogs {

// The kinds of volume the drive pictures tell apart.
enum class VolumeKind { Fixed, Removable, Network, Ram, Other };

// One mounted volume in place of a drive letter.
struct Volume {
    QString root;  // the mount point, "/" or "/media/usb"
    QString label; // the volume's name; empty when it has none
    QString fileSystemType;
    VolumeKind kind = VolumeKind::Fixed;

    // The drive box's text: the mount point, and for fixed volumes their label.
    QString displayText() const;
};

// The mounted volumes a person can browse: pseudo file systems (proc, sysfs,
// cgroups...) and file-sized bind mounts are left out.
class VolumeList {
public:
    static std::vector<Volume> mounted();
    // The kind from the file system type, the device and the mount point.
    static VolumeKind kindOf(const QString& fileSystemType, const QString& device,
                             const QString& root);
    // The volume holding `path` (its mount point).
    static QString rootOf(const QString& path);
    // "Not ready": the volume is not mounted and ready, or not readable.
    static bool isReady(const QString& root);
    // The picture number of a drive box item: 129 RAM disk, 128 removable,
    // 127 fixed, 176 any other.
    static int pictureFor(const QString& itemText, VolumeKind kind);
};

} // namespace kiri::dialogs
