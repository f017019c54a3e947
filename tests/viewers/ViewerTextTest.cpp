// Decoding a text by what its bytes are and encoding an edit back the same way.

#include "viewers/ViewerText.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <vector>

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

// Code page 932 is decoded by a table built from the system's converter:
// every single byte and every pair must read as the converter reads them,
// a byte it cannot read as U+FFFD (and the text then read-only).
TEST(ViewerText, CodePage932ReadsAsTheSystemsConverterReadsIt) {
    QByteArray bytes;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            bytes += char(lead);
            bytes += char(trail);
            bytes += ' ';
        }
    }
    for (int single = 0xA0; single <= 0xFF; ++single) {
        bytes += char(single);
        bytes += ' ';
    }
    bytes += "\x82"; // a lead byte at the very end
    // The reference: the converter byte by byte from each failure on.
    QString expected;
    iconv_t converter = iconv_open("UTF-16LE", "CP932");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    std::vector<char16_t> out(std::size_t(bytes.size()) + 1);
    char* in = bytes.data();
    std::size_t inLeft = std::size_t(bytes.size());
    while (inLeft > 0) {
        char* outPointer = reinterpret_cast<char*>(out.data());
        std::size_t outLeft = out.size() * 2;
        const bool whole = iconv(converter, &in, &inLeft, &outPointer, &outLeft) != std::size_t(-1);
        expected += QString::fromUtf16(out.data(), qsizetype((out.size() * 2 - outLeft) / 2));
        if (whole) {
            break;
        }
        expected += u'\uFFFD';
        ++in;
        --inLeft;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(converter);

    const auto decoded = ViewerText::Decode(bytes);
    ASSERT_EQ(decoded.encoding, TextEncoding::Cp932);
    EXPECT_EQ(decoded.text, expected);
    EXPECT_FALSE(decoded.readOnlyReason.isEmpty()); // some bytes are no character
}
