/*
 * Loads a Windows bitmap in two stages. Read() bounds the file's size and brings it whole into
 * memory, then Decode() walks from the mark through the header to the pixel data and gives the
 * bytes to Qt last. The early checks make the later reads legal, so their order matters. A failure
 * leaves at once through fail(), with a reason and a null picture; Message() turns the reason into
 * text.
 */
#include "viewers/BitmapFile.h"

#include <QFile>
#include <QtEndian>
#include <new>

namespace kiri::viewers {
namespace {

constexpr qint64 FileHeaderSize = 14;
constexpr qint64 CoreHeaderSize = 12;

// Does no bounds check: the caller must know that two bytes (four for dword()) exist at `at`.
quint16 word(const QByteArray& bytes, qint64 at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 dword(const QByteArray& bytes, qint64 at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

bool knownInformationHeader(quint32 size) {
    switch (size) {
    case 12:  // OS/2 core header
    case 40:  // BITMAPINFOHEADER
    case 52:  // with RGB masks
    case 56:  // with RGBA masks
    case 108: // V4
    case 124: // V5
        return true;
    default:
        return false;
    }
}

bool knownDepth(int bits) {
    switch (bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

// What the information header says of the picture.
struct Layout {
    // Sixty-four bits, so that width times height, or times depth, cannot overflow with 32-bit
    // header values.
    qint64 width = 0;
    qint64 height = 0;
    int bits = 0;
    quint32 compression = 0;
    quint32 imageSize = 0; // the header's byte count of the bits, 0 when unset
};

Layout layoutOf(const QByteArray& bytes, quint32 headerSize) {
    Layout layout;
    // The core header has unsigned 16-bit sizes and no compression field, so compression and
    // imageSize keep 0, which bitsSize() takes as uncompressed.
    if (headerSize == CoreHeaderSize) {
        layout.width = word(bytes, FileHeaderSize + 4);
        layout.height = word(bytes, FileHeaderSize + 6);
        layout.bits = word(bytes, FileHeaderSize + 10);
        return layout;
    }
    // The signed cast lets Decode() refuse a negative width. The height is widened before qAbs(),
    // since the positive of -2147483648 does not fit 32 bits.
    layout.width = qint32(dword(bytes, FileHeaderSize + 4));
    // A negative height is a picture stored top row first.
    layout.height = qAbs(qint64(qint32(dword(bytes, FileHeaderSize + 8))));
    layout.bits = word(bytes, FileHeaderSize + 14);
    layout.compression = dword(bytes, FileHeaderSize + 16);
    layout.imageSize = dword(bytes, FileHeaderSize + 20);
    return layout;
}

// The bytes of the pixel data the header asks for: every row padded to four
// bytes when uncompressed, the header's own count when run-length coded.
qint64 bitsSize(const Layout& layout) {
    constexpr quint32 Rle8 = 1;
    constexpr quint32 Rle4 = 2;
    if (layout.compression == Rle8 || layout.compression == Rle4) {
        return layout.imageSize;
    }
    // Five pixels of 24 bits are 120 bits; (120 + 31) / 32 * 4 gives 16 bytes for the 15 used.
    const qint64 rowBytes = (layout.width * layout.bits + 31) / 32 * 4;
    return rowBytes * layout.height;
}

BitmapFile::Result fail(BitmapFile::Problem problem) {
    return BitmapFile::Result{problem, QImage()};
}

} // namespace

BitmapFile::Result BitmapFile::Read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(Problem::CannotOpen);
    }
    if (file.size() > MaxFileSize) {
        return fail(Problem::NoMemory);
    }
    QByteArray bytes;
    try {
        bytes.resize(file.size());
    } catch (const std::bad_alloc&) {
        return fail(Problem::NoMemory);
    }
    if (file.read(bytes.data(), bytes.size()) != bytes.size()) {
        return fail(Problem::ReadError);
    }
    return Decode(bytes);
}

BitmapFile::Result BitmapFile::Decode(const QByteArray& bytes) {
    if (bytes.size() < 2 || word(bytes, 0) != 0x4D42) {
        return fail(Problem::NotBitmap);
    }
    // The header's size field lies at bytes 14 to 17. A file that has the mark but ends before
    // that is a read error, not a foreign file.
    if (bytes.size() < FileHeaderSize + 4) {
        return fail(Problem::ReadError);
    }
    const quint32 headerSize = dword(bytes, FileHeaderSize);
    if (!knownInformationHeader(headerSize)) {
        return fail(Problem::NotBitmap);
    }
    if (bytes.size() < FileHeaderSize + qint64(headerSize)) {
        return fail(Problem::ReadError);
    }
    const Layout layout = layoutOf(bytes, headerSize);
    if (layout.width <= 0 || layout.height <= 0 || !knownDepth(layout.bits)) {
        return fail(Problem::NotBitmap);
    }
    if (layout.width * layout.height > MaxPixels) {
        return fail(Problem::NoMemory);
    }
    // Kept in 64 bits so that the sum below cannot wrap. A 5 by 2 picture of 24 bits with a
    // 40-byte header needs an offset of at least 54 and 32 bytes of pixels, so at least 86 bytes
    // in all.
    const qint64 bitsOffset = dword(bytes, 10);
    if (bitsOffset < FileHeaderSize + qint64(headerSize) ||
        bitsOffset + bitsSize(layout) > bytes.size()) {
        return fail(Problem::ReadError);
    }
    QImage picture;
    if (!picture.loadFromData(bytes, "BMP")) {
        return fail(Problem::NotBitmap);
    }
    return Result{Problem::None, picture};
}

QString BitmapFile::Message(Problem problem) {
    switch (problem) {
    case Problem::None:
        break;
    case Problem::CannotOpen:
        return QStringLiteral("ファイルが開けません");
    case Problem::NoMemory:
        return QStringLiteral("メモリーが足りません");
    case Problem::ReadError:
        return QStringLiteral("読み込みエラー");
    case Problem::NotBitmap:
        return QStringLiteral("ビットマップファイルではありません");
    }
    return {};
}

} // namespace kiri::viewers
