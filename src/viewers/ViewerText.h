#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace kiri::viewers {

// How a text's bytes are read and written back.
enum class TextEncoding { Utf8, EucJp, Cp932 };
enum class LineEnds { Lf, CrLf, Cr };

// A text as the viewer shows it: line breaks are "\n" whatever the file had.
// A text with a reason is shown read-only, since writing it back would not
// give the same bytes for the lines the user left alone.
struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
    LineEnds lineEnds = LineEnds::Lf;
    QString readOnlyReason; // Japanese; empty when it can be written back
};

// Decoding a file's bytes by what they are, and encoding an edited text in
// the same encoding and with the same line ends.
class ViewerText {
public:
    // Valid UTF-8 is UTF-8; else EUC-JP when every byte above 0x7F forms an
    // EUC-JP character; else code page 932.
    static TextEncoding Detect(QByteArrayView bytes);

    static DecodedText Decode(QByteArrayView bytes);

    // The beginning of a longer text: without the part of a UTF-8 character
    // cut off at its end, when that leaves valid UTF-8; else as it is.
    static QByteArrayView WithoutCutCharacter(QByteArrayView bytes);

    // The bytes of `text` ("\n" line breaks) in `encoding` with `lineEnds`;
    // nothing when a character has no code in the encoding.
    static std::optional<QByteArray> Encode(QStringView text, TextEncoding encoding,
                                            LineEnds lineEnds);
};

} // namespace kiri::viewers
