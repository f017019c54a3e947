#pragma once

#include <QImage>
#include <QString>

namespace kiri::viewers {

// The first icon of an icon file (".ICO"), checked by our own rules before
// Qt's reader sees it: the icon directory, and the first image's place,
// header and size inside the file. A file that fails a check has no icon.
class IconFile {
public:
    // The first image of the file at `path`; a null image when there is none.
    static QImage FirstIcon(const QString& path);
    static QImage FirstIcon(const QByteArray& bytes);
};

} // namespace kiri::viewers
