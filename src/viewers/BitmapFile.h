#pragma once

#include <QImage>
#include <QString>

namespace kiri::viewers {

// A Windows bitmap file (".BMP", ".DIB") read whole and checked by our own
// rules before Qt's reader sees it: the "BM" mark, a known information
// header, a size and depth that make sense, and pixel data that lies inside
// the file. Only then is the picture decoded.
class BitmapFile {
public:
    enum class Problem {
        None,
        CannotOpen, // "ファイルが開けません"
        NoMemory,   // "メモリーが足りません"
        ReadError,  // "読み込みエラー": fewer bytes than the file or its header says
        NotBitmap,  // "ビットマップファイルではありません"
    };

    struct Result {
        Problem problem = Problem::None;
        QImage picture; // null unless problem is None
    };

    // The largest picture decoded, in pixels (60 million: under the 256 MiB
    // that Qt's image reader allocates at most); beyond it the memory message.
    static constexpr qint64 MaxPixels = 60'000'000;
    // The largest file read: room for the largest picture at 32 bits a pixel.
    static constexpr qint64 MaxFileSize = qint64(256) << 20;

    static Result Read(const QString& path);
    // Checks and decodes the bytes of a whole file.
    static Result Decode(const QByteArray& bytes);

    // The Japanese message for a problem; empty for None.
    static QString Message(Problem problem);
};

} // namespace kiri::viewers
