// Decoding a text by what its bytes are and encoding an edit back the same way.

#include "viewers/ViewerText.h"

#include <gtest/gtest.h>

using kiri::viewers::LineEnds;
using kiri::viewers::TextEncoding;
using kiri::viewers::ViewerText;

namespace {

QByteArray bytes(const char* text) {
    return QByteArray(text);
}

} // namespace

TEST(ViewerText, DecodesByWhatTheBytesAreAndWritesTheSameBytesBack) {
    struct Case {
        QByteArray file;
        TextEncoding encoding;
        LineEnds lineEnds;
        QString text;
    };
    const Case cases[] = {
        // 表示\r\nabc in code page 932: 表's second byte is "\".
        {bytes("\x95\x5c\x8e\xa6\r\nabc\r\n"), TextEncoding::Cp932, LineEnds::CrLf,
         QStringLiteral("表示\nabc\n")},
        {bytes("\xc9\xbd\xbc\xa8\nabc"), TextEncoding::EucJp, LineEnds::Lf,
         QStringLiteral("表示\nabc")},
        {bytes("\xe8\xa1\xa8\xe7\xa4\xba\r\n"), TextEncoding::Utf8, LineEnds::CrLf,
         QStringLiteral("表示\n")},
        {bytes("one\rtwo\r"), TextEncoding::Utf8, LineEnds::Cr, QStringLiteral("one\ntwo\n")},
        // Half-width katakana ｷﾘｺ: single bytes in code page 932.
        {bytes("\xb7\xd8\xba"), TextEncoding::Cp932, LineEnds::CrLf, QStringLiteral("ｷﾘｺ")},
        {QByteArray(), TextEncoding::Utf8, LineEnds::Lf, QString()},
    };
    for (const Case& c : cases) {
        const auto decoded = ViewerText::Decode(c.file);
        EXPECT_EQ(decoded.encoding, c.encoding) << c.file.toHex().constData();
        EXPECT_EQ(decoded.lineEnds, c.lineEnds) << c.file.toHex().constData();
        EXPECT_EQ(decoded.text, c.text) << c.file.toHex().constData();
        EXPECT_TRUE(decoded.readOnlyReason.isEmpty()) << c.file.toHex().constData();
        EXPECT_EQ(ViewerText::Encode(decoded.text, decoded.encoding, decoded.lineEnds), c.file);
    }
}

TEST(ViewerText, AnEditIsWrittenInTheFilesEncodingWithItsLineEnds) {
    const auto decoded = ViewerText::Decode(bytes("\x95\x5c\r\n"));
    ASSERT_EQ(decoded.encoding, TextEncoding::Cp932);
    EXPECT_EQ(ViewerText::Encode(QStringLiteral("表\n示\n"), decoded.encoding, decoded.lineEnds),
              bytes("\x95\x5c\r\n\x8e\xa6\r\n"));
    EXPECT_EQ(ViewerText::Encode(QStringLiteral("表\n"), TextEncoding::EucJp, LineEnds::CrLf),
              bytes("\xc9\xbd\r\n"));
    // An emoji has no code in code page 932 or EUC-JP.
    EXPECT_FALSE(ViewerText::Encode(QStringLiteral("表😀"), TextEncoding::Cp932, LineEnds::Lf));
    EXPECT_FALSE(ViewerText::Encode(QStringLiteral("😀"), TextEncoding::EucJp, LineEnds::Lf));
}

TEST(ViewerText, TextsThatWouldNotComeBackAsTheyWereAreReadOnly) {
    const QByteArray cases[] = {
        bytes("a\r\nb\nc"),             // mixed line ends
        bytes("\x81"),                  // a lead byte without its trail
        QByteArray("\xff\xfe\x00x", 4), // binary
        QByteArray("a\0b", 3),          // NUL, which the text widget does not keep
        bytes("\xed\x40"),              // an NEC-selected IBM extension: written back as FA 5C
    };
    for (const QByteArray& file : cases) {
        const auto decoded = ViewerText::Decode(file);
        EXPECT_FALSE(decoded.readOnlyReason.isEmpty()) << file.toHex().constData();
    }
    EXPECT_EQ(ViewerText::Decode(bytes("a\r\nb\nc")).readOnlyReason,
              QStringLiteral("改行コードが混在しているため、書き戻せません"));
}
