/*
 * Hands an icon's bytes to Qt's ICO reader only after the header fields have been held against the
 * real byte count. The path overload limits the file size and passes the content on; the byte
 * overload then checks the directory, the first entry's place and the image itself, as PNG or
 * bitmap. A failed check gives a null image. The reading helpers check no bounds, so each check
 * must stay ahead of the reads that rely on it.
 */
#include "viewers/IconFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

namespace kiri::viewers {
namespace {

constexpr qint64 DirectorySize = 6;
constexpr qint64 EntrySize = 16;
constexpr qint64 DibHeaderSize = 40;
// Far beyond any icon; keeps a made-up header from asking for a huge picture.
constexpr qint64 MaxSide = 1024;
// The largest icon file read.
constexpr qint64 MaxFileSize = qint64(64) << 20;

quint16 word(const QByteArray& bytes, qint64 at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 dword(const QByteArray& bytes, qint64 at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

bool isPng(const QByteArray& bytes, qint64 at) {
    return bytes.mid(at, 8) == QByteArray("\x89PNG\r\n\x1a\n", 8);
}

// A device-independent bitmap with its colour, colour table and mask inside
// `size` bytes.
bool dibFits(const QByteArray& bytes, qint64 at, qint64 size) {
    if (size < DibHeaderSize || dword(bytes, at) != DibHeaderSize) {
        return false;
    }
    // Read as signed: a negative width or height is refused below instead of passing as a huge
    // one.
    const qint64 width = qint32(dword(bytes, at + 4));
    // The height counts the colour rows and the mask rows.
    const qint64 height = qint32(dword(bytes, at + 8)) / 2;
    const int bits = word(bytes, at + 14);
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide) {
        return false;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return false;
    }
    const quint32 usedColours = dword(bytes, at + 32);
    // Up to 8 bits, a count of 0 means the full table: 4 bits give 1 << 4 = 16 colours of 4 bytes
    // each.
    const qint64 colours = bits <= 8 ? (usedColours ? usedColours : 1u << bits) : usedColours;
    // Rows are padded to 4 bytes: 17 pixels of 24 bits are 408 bits, (408 + 31) / 32 = 13 units,
    // so 52 bytes; their mask row takes 4.
    const qint64 colourRow = (width * bits + 31) / 32 * 4;
    const qint64 maskRow = (width + 31) / 32 * 4;
    return DibHeaderSize + colours * 4 + (colourRow + maskRow) * height <= size;
}

} // namespace

QImage IconFile::FirstIcon(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize) {
        return {};
    }
    return FirstIcon(file.readAll());
}

QImage IconFile::FirstIcon(const QByteArray& bytes) {
    constexpr quint16 IconType = 1;
    if (bytes.size() < DirectorySize + EntrySize || word(bytes, 0) != 0 ||
        word(bytes, 2) != IconType) {
        return {};
    }
    const qint64 count = word(bytes, 4);
    if (count == 0 || DirectorySize + count * EntrySize > bytes.size()) {
        return {};
    }
    const qint64 size = dword(bytes, DirectorySize + 8);
    const qint64 offset = dword(bytes, DirectorySize + 12);
    // The image must start behind the whole directory. Both 32-bit fields are held in 64 bits, so
    // the sum cannot wrap.
    if (offset < DirectorySize + count * EntrySize || offset + size > bytes.size()) {
        return {};
    }
    if (!isPng(bytes, offset) && !dibFits(bytes, offset, size)) {
        return {};
    }
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    return reader.read(); // the first image of the file
}

} // namespace kiri::viewers
