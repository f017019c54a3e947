/*
 * Opens the bitmap and icon viewers on files written byte by byte and checks the window or message
 * that appears. The viewers are modal and Show returns only after they close, so a test first arms
 * closeNextModal, which records the window and closes it, and then calls Show. Good files come
 * from bmpBytes, dibFile and icoBytes; bad ones are copies with single header fields overwritten
 * or the end cut off. BitmapFile::Decode is also tested directly, without a window.
 */
#include "support/QtTestEnvironment.h"
#include "support/TempDir.h"
#include "viewers/BitmapFile.h"
#include "viewers/CBmpViewerDlg.h"
#include "viewers/CIconViewerDlg.h"
#include "widgets/DialogUnits.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

using kiri::viewers::CBmpViewerDlg;
using kiri::viewers::CIconViewerDlg;

namespace {

const auto* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

// What the first modal window shown was, closed as soon as it was seen.
struct SeenWindow {
    // Taken from Qt's meta-object, so it includes the namespace and tells a viewer from a message
    // box.
    QString className;
    QString title;
    QString text; // a message box's text
    QSize clientSize;
    QPoint centre;
    // Stays null for a message box, whose text is recorded instead.
    QImage drawn;
};

// Closes it with its close button, or with Esc.
void closeNextModal(SeenWindow& seen, bool esc = false) {
    kiri::test::answerNextModal([&seen, esc](QWidget* modal) {
        seen.className = QString::fromLatin1(modal->metaObject()->className());
        seen.title = modal->windowTitle();
        // Size and position are read while the window is still open, before it is closed below.
        seen.clientSize = modal->size();
        seen.centre = modal->frameGeometry().center();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.text = box->text();
        } else {
            seen.drawn = modal->grab().toImage();
        }
        if (esc) {
            QTest::keyClick(modal, Qt::Key_Escape);
        } else {
            modal->close();
        }
    });
}

// The QFile closes at the end of the function, so the bytes are on disk before a viewer opens the
// path. A failed ASSERT returns from here only, not from the test.
void write(const std::filesystem::path& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray bmpBytes(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, "BMP"));
    return bytes;
}

QImage filled(int width, int height, QColor colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Overwrites four bytes in place, lowest first, so `at` + 4 must not exceed the size. data()
// detaches a shared QByteArray, which is why patching a copy of a good file leaves the original as
// it was.
void putDword(QByteArray& bytes, int at, quint32 value) {
    qToLittleEndian(value, bytes.data() + at);
}

class PictureViewers : public ::testing::Test {
protected:
    // The owner is shown at a known place because the tests compare the viewer's centre with its
    // centre.
    void SetUp() override {
        owner.setGeometry(200, 150, 400, 300);
        owner.show();
    }
    QString path(const char* name) const { return QString::fromStdString((temp / name).string()); }

    kiri::test::TempDir temp;
    QWidget owner;
};

TEST_F(PictureViewers, ABitmapIsShownInAWindowOfItsSizeCentredOverTheMainWindow) {
    QImage picture = filled(32, 32, Qt::blue);
    // A single red corner shows the orientation: a picture drawn upside down would have it at (0,
    // 31).
    picture.setPixelColor(0, 0, Qt::red);
    write(temp / "PIC.BMP", bmpBytes(picture));
    // A ".DIB" is the same kind of file, shown by the same viewer.
    write(temp / "PIC.DIB", bmpBytes(filled(48, 20, Qt::green)));

    SeenWindow bmp;
    closeNextModal(bmp);
    // With an empty name the title falls back on the file's own name, PIC.BMP; the second call
    // below gives a name, which appears in full with its directory.
    CBmpViewerDlg::Show(&owner, path("PIC.BMP"), QString());
    EXPECT_EQ(bmp.className, "kiri::viewers::CBmpViewerDlg");
    EXPECT_EQ(bmp.title, QStringLiteral(" KIRI BMPビュワー 《PIC.BMP》"));
    EXPECT_EQ(bmp.clientSize, QSize(32, 32));
    // Two pixels of slack absorb the rounding when the centre of a window falls between pixels.
    EXPECT_LE((bmp.centre - owner.frameGeometry().center()).manhattanLength(), 2);
    EXPECT_EQ(bmp.drawn.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(bmp.drawn.pixelColor(31, 31), QColor(Qt::blue));

    SeenWindow dib;
    closeNextModal(dib);
    CBmpViewerDlg::Show(&owner, path("PIC.DIB"), QStringLiteral("画像/写真.dib"));
    EXPECT_EQ(dib.title, QStringLiteral(" KIRI BMPビュワー 《画像/写真.dib》"));
    EXPECT_EQ(dib.clientSize, QSize(48, 20));
    EXPECT_EQ(dib.drawn.pixelColor(47, 19), QColor(Qt::green));
}

TEST_F(PictureViewers, APictureLargerThanTheScreenIsCutAtTheWindowEdge) {
    const QSize screen = owner.screen()->availableGeometry().size();
    // Only the width is too large, so the expected size is cut in that direction and keeps the
    // height of 40.
    write(temp / "BIG.BMP", bmpBytes(filled(screen.width() + 100, 40, Qt::white)));
    SeenWindow seen;
    closeNextModal(seen);
    CBmpViewerDlg::Show(&owner, path("BIG.BMP"), QStringLiteral("BIG.BMP"));
    EXPECT_EQ(seen.clientSize, QSize(screen.width(), 40));
}

TEST_F(PictureViewers, AFileThatIsNoBitmapGetsItsMessageAndNoWindow) {
    // The offsets below follow the BMP layout: a file header of 14 bytes with the start of the
    // pixels at 10, then the information header with its own size at 14, the width at 18, the
    // height at 22 and the bits per pixel at 28.
    const QByteArray good = bmpBytes(filled(32, 32, Qt::blue));
    QByteArray huge = good;
    putDword(huge, 18, 100000); // width
    putDword(huge, 22, 100000); // height
    QByteArray badHeader = good;
    putDword(badHeader, 14, 33); // no such information header
    QByteArray bitsOutside = good;
    putDword(bitsOutside, 10, quint32(good.size())); // the bits begin at the end
    QByteArray noDepth = good;
    // The format knows no depth of 7 bits, so the header is rejected although its size is valid.
    qToLittleEndian<quint16>(7, noDepth.data() + 28);

    // The message tells how far the check got. Three bytes still hold the "BM" signature and so
    // give a read error, while an empty file is no bitmap at all. Cutting at 20 ends inside the
    // information header, cutting at half inside the pixels. The huge picture would need
    // 10,000,000,000 pixels and is refused for memory.
    const std::pair<QByteArray, const char*> cases[] = {
        {QByteArray("This is a text file, not a picture.\r\n"),
         "ビットマップファイルではありません"},
        {QByteArray(), "ビットマップファイルではありません"},
        {badHeader, "ビットマップファイルではありません"},
        {noDepth, "ビットマップファイルではありません"},
        {good.left(good.size() / 2), "読み込みエラー"},
        {good.left(20), "読み込みエラー"},
        {good.left(3), "読み込みエラー"},
        {bitsOutside, "読み込みエラー"},
        {huge, "メモリーが足りません"},
    };
    int index = 0;
    for (const auto& [bytes, message] : cases) {
        write(temp / "BAD.BMP", bytes);
        SeenWindow seen;
        closeNextModal(seen);
        CBmpViewerDlg::Show(&owner, path("BAD.BMP"), QStringLiteral("BAD.BMP"));
        EXPECT_EQ(seen.className.toStdString(), "QMessageBox") << index;
        EXPECT_EQ(seen.title.toStdString(), "BMPビュワー") << index;
        EXPECT_EQ(seen.text.toStdString(), message) << index;
        ++index;
    }

    SeenWindow missing;
    closeNextModal(missing);
    CBmpViewerDlg::Show(&owner, path("MISSING.BMP"), QStringLiteral("MISSING.BMP"));
    EXPECT_EQ(missing.text.toStdString(), "ファイルが開けません");

    // A file far larger than any picture is not read at all.
    write(temp / "HUGE.BMP", good);
    // Growing a good file to 300 MiB leaves its header valid, so the size of the file is the one
    // thing that can cause the refusal.
    QFile::resize(path("HUGE.BMP"), qint64(300) << 20);
    SeenWindow tooLarge;
    closeNextModal(tooLarge);
    CBmpViewerDlg::Show(&owner, path("HUGE.BMP"), QStringLiteral("HUGE.BMP"));
    EXPECT_EQ(tooLarge.text.toStdString(), "メモリーが足りません");
}

// A bitmap file with the information header of `headerSize` bytes (12, the
// OS/2 core header, or 40), the colour table and the pixel data given.
QByteArray dibFile(quint32 headerSize, qint32 width, qint32 height, int bits, quint32 compression,
                   const QByteArray& palette, const QByteArray& pixels) {
    QByteArray header;
    // Appends the lowest `size` bytes of the value, so the same lambda writes fields of two and
    // four bytes.
    auto append = [&header](quint32 value, int size) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        header.append(bytes, size);
    };
    const int fieldSize = headerSize == 12 ? 2 : 4;
    append(headerSize, 4);
    append(quint32(width), fieldSize);
    // A negative height means the top row comes first; the cast keeps its bits, so -2 is stored as
    // 0xFFFFFFFE.
    append(quint32(height), fieldSize);
    append(1, 2);
    append(quint32(bits), 2);
    if (headerSize == 40) {
        append(compression, 4);
        append(quint32(pixels.size()), 4);
        append(2835, 4);
        append(2835, 4);
        // The number of colours in the table, at four bytes an entry: 8 bytes give 2. Zero stands
        // for the full table of the depth, which would be 256 entries at 8 bits, so the short
        // table of the run-length case has to be declared.
        append(compression ? quint32(palette.size() / 4) : 0, 4);
        append(0, 4);
    }
    // Where the pixels begin: 14 + 40 + 0 = 54 for the 24-bit files, 14 + 12 + 6 = 32 for the OS/2
    // one.
    const quint32 offset = 14 + headerSize + quint32(palette.size());
    QByteArray file("BM");
    file.append(QByteArray(12, '\0'));
    putDword(file, 2, offset + quint32(pixels.size()));
    putDword(file, 10, offset);
    return file + header + palette + pixels;
}

TEST(BitmapFile, TheUsualKindsOfBitmapPassTheChecks) {
    using kiri::viewers::BitmapFile;
    // The length is given because the zero bytes would otherwise end the string. An entry is blue,
    // green, red and a spare byte; the core table below has three bytes an entry.
    const QByteArray blackWhiteTable("\0\0\0\0\xff\xff\xff\0", 8);
    // Two rows of 2 × 24 bits, each padded to 8 bytes: blue and red, then green and white.
    const QByteArray rows("\xff\0\0\0\0\xff\0\0\0\xff\0\xff\xff\xff\0\0", 16);
    const QByteArray coreTable("\0\0\0\xff\xff\xff", 6);
    // Run-length coded 8 bits: the bottom row 16 whites, the top row 16 blacks,
    // in fewer bytes than the picture would take uncoded.
    const QByteArray rle8("\x10\x01\0\0\x10\0\0\x01", 8);
    struct Case {
        const char* what;
        QByteArray file;
        QColor topLeft;
        QColor bottomRight;
        QSize size = QSize(2, 2);
    };
    // The same rows serve both 24-bit cases: read from the bottom, green is top left and red
    // bottom right; read from the top, blue and white are. In the 1-bit case 0x40 is the bottom
    // row, black then white, and 0x80 the top row, white then black. In the run-length data 0x10
    // 0x01 means 16 pixels of colour 1, 0 0 ends the row and 0 1 ends the picture.
    const Case cases[] = {
        {"24 bits, bottom row first", dibFile(40, 2, 2, 24, 0, {}, rows), Qt::green, Qt::red},
        {"24 bits, top row first", dibFile(40, 2, -2, 24, 0, {}, rows), Qt::blue, Qt::white},
        {"OS/2 core header, 1 bit",
         dibFile(12, 2, 2, 1, 0, coreTable, QByteArray("\x40\0\0\0\x80\0\0\0", 8)), Qt::white,
         Qt::white},
        {"run-length coded 8 bits", dibFile(40, 16, 2, 8, 1, blackWhiteTable, rle8), Qt::black,
         Qt::white, QSize(16, 2)},
    };
    for (const Case& c : cases) {
        const BitmapFile::Result read = BitmapFile::Decode(c.file);
        ASSERT_EQ(read.problem, BitmapFile::Problem::None) << c.what;
        EXPECT_EQ(read.picture.size(), c.size) << c.what;
        EXPECT_EQ(read.picture.pixelColor(0, 0), c.topLeft) << c.what;
        // Row 1 is the bottom one because every picture in the table is two rows high.
        EXPECT_EQ(read.picture.pixelColor(c.size.width() - 1, 1), c.bottomRight) << c.what;
    }
}

// An icon file holding one 32-bit image for each side and colour given.
QByteArray icoBytes(const std::vector<std::pair<int, QRgb>>& images) {
    QByteArray directory;
    QByteArray data;
    auto append = [](QByteArray& to, quint32 value, int size) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        to.append(bytes, size);
    };
    append(directory, 0, 2);
    append(directory, 1, 2);
    append(directory, quint32(images.size()), 2);
    // The images follow the 6-byte header and one 16-byte entry for each, so two images start at
    // 38.
    const int firstData = 6 + 16 * int(images.size());
    for (const auto& [side, colour] : images) {
        QByteArray image;
        append(image, 40, 4);
        append(image, quint32(side), 4);
        // An icon's header counts the colour rows and the mask rows together, so a side of 16 is
        // stored as a height of 32.
        append(image, quint32(side * 2), 4);
        append(image, 1, 2);
        append(image, 32, 2);
        // Six zero fields fill the header up to the 40 bytes it declares.
        for (int i = 0; i < 6; ++i) {
            append(image, 0, 4);
        }
        for (int pixel = 0; pixel < side * side; ++pixel) {
            append(image, colour, 4); // BGRA in memory
        }
        // One mask bit a pixel, with rows padded to four bytes: a side of 16 takes 4 bytes a row,
        // 64 in all.
        image.append(QByteArray((side + 31) / 32 * 4 * side, '\0')); // the mask
        // The entry has a single byte for the side, so this helper suits sides below 256.
        directory.append(char(side));
        directory.append(char(side));
        append(directory, 0, 2);
        append(directory, 1, 2);
        append(directory, 32, 2);
        append(directory, quint32(image.size()), 4);
        // Must be computed before the image is appended, while data.size() is still its start. The
        // 16-pixel image takes 40 + 1024 + 64 = 1128 bytes, so the second begins at 38 + 1128 =
        // 1166.
        append(directory, quint32(firstData + data.size()), 4);
        data.append(image);
    }
    return directory + data;
}

TEST_F(PictureViewers, TheIconViewerShowsTheFirstIconOfTheFile) {
    write(temp / "TWO.ICO", icoBytes({{16, qRgba(255, 0, 0, 255)}, {32, qRgba(0, 0, 255, 255)}}));
    SeenWindow seen;
    closeNextModal(seen, true);
    CIconViewerDlg::Show(&owner, path("TWO.ICO"));
    EXPECT_EQ(seen.className, "kiri::viewers::CIconViewerDlg");
    EXPECT_EQ(seen.title, QStringLiteral("KIRI ICONﾋﾞｭﾜｰ"));
    const auto units = kiri::widgets::DialogUnits::of(kiri::widgets::dialogFont());
    EXPECT_EQ(seen.clientSize, QSize(units.x(85), units.y(29)));
    EXPECT_LE((seen.centre - owner.frameGeometry().center()).manhattanLength(), 2);
    EXPECT_EQ(seen.drawn.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(seen.drawn.pixelColor(15, 15), QColor(Qt::red));
    // Just outside the 16-pixel icon: not red, so it was not stretched, and below not blue, so the
    // larger second image was not chosen.
    EXPECT_NE(seen.drawn.pixelColor(16, 16), QColor(Qt::red));
    EXPECT_NE(seen.drawn.pixelColor(20, 20), QColor(Qt::blue));
}

TEST_F(PictureViewers, AFileWithoutAnIconLeavesTheWindowEmptyWithoutAMessage) {
    const QByteArray good = icoBytes({{32, qRgba(0, 255, 0, 255)}});
    QByteArray offsetOutside = good;
    putDword(offsetOutside, 6 + 12, quint32(good.size()));
    QByteArray sizeOutside = good;
    // The image starts at 22, after the header and one entry, so a size equal to the whole file
    // runs 22 bytes past the end.
    putDword(sizeOutside, 6 + 8, quint32(good.size()));
    QByteArray manyEntries = good;
    // 60000 entries would need 960,000 bytes of directory, far more than the file has.
    qToLittleEndian<quint16>(60000, manyEntries.data() + 4);
    QByteArray hugeHeader = good;
    putDword(hugeHeader, 22 + 4, 1u << 30); // the image's width
    QByteArray cursor = good;
    qToLittleEndian<quint16>(2, cursor.data() + 2);

    const std::pair<QByteArray, const char*> cases[] = {
        {good.left(good.size() - 100), "truncated"},
        {good.left(10), "cut in the directory"},
        {QByteArray("plain text\n"), "text"},
        {QByteArray(), "empty"},
        {offsetOutside, "image beyond the end"},
        {sizeOutside, "image size beyond the end"},
        {manyEntries, "directory beyond the end"},
        {hugeHeader, "made-up width"},
        {cursor, "a cursor file"},
    };
    for (const auto& [bytes, what] : cases) {
        write(temp / "BAD.ICO", bytes);
        // Built but not shown, to look at the icon itself; the Show below then proves that the
        // window still opens, with no message box in its place.
        CIconViewerDlg viewer(&owner, path("BAD.ICO"));
        EXPECT_TRUE(viewer.icon().isNull()) << what;
        SeenWindow seen;
        closeNextModal(seen);
        CIconViewerDlg::Show(&owner, path("BAD.ICO"));
        EXPECT_EQ(seen.className.toStdString(), "kiri::viewers::CIconViewerDlg") << what;
        EXPECT_EQ(seen.drawn.pixelColor(0, 0), seen.drawn.pixelColor(20, 20)) << what;
    }
    CIconViewerDlg missing(&owner, path("MISSING.ICO"));
    EXPECT_TRUE(missing.icon().isNull());
}

} // namespace
