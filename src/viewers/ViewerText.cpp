#include "viewers/ViewerText.h"

#include <cerrno>
#include <iconv.h>
#include <utility>

namespace kiri::viewers {
namespace {

const char* iconvName(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::EucJp:
        return "EUC-JP";
    case TextEncoding::Cp932:
        return "CP932";
    case TextEncoding::Utf8:
        break;
    }
    return "UTF-8";
}

// One iconv conversion, closed when it goes.
class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) {
            iconv_close(handle_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    // Converts as much as it can; returns false at a sequence it cannot
    // convert, with `in` and `out` left at it.
    bool run(char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) {
        return iconv(handle_, &in, &inLeft, &out, &outLeft) != std::size_t(-1);
    }

private:
    iconv_t handle_;
};

// Every byte above 0x7F is part of an EUC-JP character: two bytes A1–FE,
// 8E with a half-width katakana A1–DF, or 8F with two bytes A1–FE.
bool isEucJp(QByteArrayView bytes) {
    bool sawHigh = false;
    const auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const auto inRange = [&](qsizetype i, unsigned low, unsigned high) {
        return i < bytes.size() && byteAt(i) >= low && byteAt(i) <= high;
    };
    for (qsizetype i = 0; i < bytes.size();) {
        const unsigned char byte = byteAt(i);
        if (byte < 0x80) {
            ++i;
            continue;
        }
        sawHigh = true;
        if (byte >= 0xA1 && byte <= 0xFE && inRange(i + 1, 0xA1, 0xFE)) {
            i += 2;
        } else if (byte == 0x8E && inRange(i + 1, 0xA1, 0xDF)) {
            i += 2;
        } else if (byte == 0x8F && inRange(i + 1, 0xA1, 0xFE) && inRange(i + 2, 0xA1, 0xFE)) {
            i += 3;
        } else {
            return false;
        }
    }
    return sawHigh;
}

// Decodes through iconv into UTF-16; a byte that starts no character becomes
// U+FFFD. `lossy` tells whether that happened.
QString decodeWith(QByteArrayView bytes, TextEncoding encoding, bool& lossy) {
    lossy = false;
    Converter converter("UTF-16LE", iconvName(encoding));
    QString text;
    // No character of these encodings is shorter than its UTF-16 form.
    text.resize(bytes.size());
    if (!converter.ok()) {
        lossy = true;
        return QString::fromLatin1(bytes.data(), bytes.size());
    }
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = static_cast<std::size_t>(bytes.size());
    char* out = reinterpret_cast<char*>(text.data());
    std::size_t outLeft = static_cast<std::size_t>(text.size()) * 2;
    while (inLeft > 0) {
        if (converter.run(in, inLeft, out, outLeft)) {
            break;
        }
        if (errno == E2BIG) {
            break; // cannot happen, see above; keep what was decoded
        }
        lossy = true;
        *reinterpret_cast<char16_t*>(out) = u'\uFFFD';
        out += 2;
        outLeft -= 2;
        ++in;
        --inLeft;
    }
    text.resize(static_cast<qsizetype>(reinterpret_cast<QChar*>(out) - text.data()));
    return text;
}

struct LineEndCount {
    qsizetype crlf = 0;
    qsizetype lf = 0;
    qsizetype cr = 0;
};

LineEndCount countLineEnds(QStringView text) {
    LineEndCount count;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                ++count.crlf;
                ++i;
            } else {
                ++count.cr;
            }
        } else if (text[i] == u'\n') {
            ++count.lf;
        }
    }
    return count;
}

// The line ends of a text with one kind of them; nothing when it mixes them.
// A text without any gets those its encoding's files usually have.
std::optional<LineEnds> lineEndsOf(const LineEndCount& count, TextEncoding encoding) {
    const int kinds = (count.crlf > 0) + (count.lf > 0) + (count.cr > 0);
    if (kinds > 1) {
        return std::nullopt;
    }
    if (count.crlf > 0) {
        return LineEnds::CrLf;
    }
    if (count.cr > 0) {
        return LineEnds::Cr;
    }
    if (count.lf > 0) {
        return LineEnds::Lf;
    }
    return encoding == TextEncoding::Cp932 ? LineEnds::CrLf : LineEnds::Lf;
}

QString toLf(QString text, LineEnds lineEnds) {
    if (lineEnds == LineEnds::CrLf) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    } else if (lineEnds == LineEnds::Cr) {
        text.replace(u'\r', u'\n');
    }
    return text;
}

// Characters the text widget does not give back as they were: NUL, and the
// line and paragraph separators it turns into line breaks.
bool holdsCharactersTheEditorChanges(QStringView text) {
    for (const QChar c : text) {
        if (c == u'\0' || c == u'\u2028' || c == u'\u2029') {
            return true;
        }
    }
    return false;
}

} // namespace

TextEncoding ViewerText::Detect(QByteArrayView bytes) {
    if (bytes.isValidUtf8()) {
        return TextEncoding::Utf8;
    }
    return isEucJp(bytes) ? TextEncoding::EucJp : TextEncoding::Cp932;
}

DecodedText ViewerText::Decode(QByteArrayView bytes) {
    DecodedText decoded;
    decoded.encoding = Detect(bytes);
    bool lossy = false;
    QString raw = decoded.encoding == TextEncoding::Utf8
                      ? QString::fromUtf8(bytes)
                      : decodeWith(bytes, decoded.encoding, lossy);
    const std::optional<LineEnds> lineEnds = lineEndsOf(countLineEnds(raw), decoded.encoding);
    decoded.lineEnds = lineEnds.value_or(LineEnds::Lf);
    if (!lineEnds) {
        decoded.readOnlyReason = QStringLiteral("改行コードが混在しているため、書き戻せません");
    } else if (lossy) {
        decoded.readOnlyReason =
            QStringLiteral("文字として読めないバイトがあるため、書き戻せません");
    } else if (holdsCharactersTheEditorChanges(raw)) {
        decoded.readOnlyReason = QStringLiteral("制御文字を含むため、書き戻せません");
    }
    decoded.text = toLf(std::move(raw), decoded.lineEnds);
    if (decoded.readOnlyReason.isEmpty() && decoded.encoding != TextEncoding::Utf8) {
        // Code page 932 has characters with two codes; such a text would not
        // come back as it was.
        const auto again = Encode(decoded.text, decoded.encoding, decoded.lineEnds);
        if (!again || *again != bytes) {
            decoded.readOnlyReason =
                QStringLiteral("元と同じ文字コードで書き戻せない文字があるため、書き戻せません");
        }
    }
    return decoded;
}

QByteArrayView ViewerText::WithoutCutCharacter(QByteArrayView bytes) {
    for (qsizetype cut = 0; cut < 4 && cut <= bytes.size(); ++cut) {
        if (bytes.chopped(cut).isValidUtf8()) {
            return bytes.chopped(cut);
        }
    }
    return bytes;
}

std::optional<QByteArray> ViewerText::Encode(QStringView text, TextEncoding encoding,
                                             LineEnds lineEnds) {
    QString withEnds = text.toString();
    if (lineEnds == LineEnds::CrLf) {
        withEnds.replace(u'\n', QStringLiteral("\r\n"));
    } else if (lineEnds == LineEnds::Cr) {
        withEnds.replace(u'\n', u'\r');
    }
    if (encoding == TextEncoding::Utf8) {
        return withEnds.toUtf8();
    }
    Converter converter(iconvName(encoding), "UTF-16LE");
    if (!converter.ok()) {
        return std::nullopt;
    }
    // At most three bytes for each UTF-16 unit (EUC-JP's JIS X 0212).
    QByteArray bytes(withEnds.size() * 3, Qt::Uninitialized);
    char* in = reinterpret_cast<char*>(withEnds.data());
    std::size_t inLeft = static_cast<std::size_t>(withEnds.size()) * 2;
    char* out = bytes.data();
    std::size_t outLeft = static_cast<std::size_t>(bytes.size());
    if (!converter.run(in, inLeft, out, outLeft) || inLeft != 0) {
        return std::nullopt;
    }
    bytes.resize(out - bytes.data());
    return bytes;
}

} // namespace kiri::viewers
