#include "viewers/ViewerText.h"

#include "contents/Cp932Order.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <utility>
#include <vector>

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
    // Back to the initial state, for a conversion of its own.
    void reset() { iconv(handle_, nullptr, nullptr, nullptr, nullptr); }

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

// Code page 932 decoded by table: the system's converter asked once for
// every single byte and every pair, then a lookup per character, which is
// many times faster than a converter over a text of megabytes. 0 marks a
// byte or pair that is no character (U+0000 itself is the byte 00).
struct Cp932Table {
    std::array<char16_t, 256> single{};
    std::vector<char16_t> pairs = std::vector<char16_t>(0x10000, 0);
    bool ok = false;
};

const Cp932Table& cp932Table() {
    static const Cp932Table table = [] {
        Cp932Table t;
        Converter converter("UTF-16LE", "CP932");
        if (!converter.ok()) {
            return t;
        }
        const auto decodeOne = [&](const char* bytes, std::size_t size) -> char16_t {
            char in[2] = {bytes[0], size > 1 ? bytes[1] : '\0'};
            char16_t out[2] = {};
            char* inPointer = in;
            char* outPointer = reinterpret_cast<char*>(out);
            std::size_t inLeft = size;
            std::size_t outLeft = sizeof out;
            converter.reset();
            if (!converter.run(inPointer, inLeft, outPointer, outLeft) ||
                sizeof out - outLeft != 2) {
                return 0;
            }
            return out[0];
        };
        for (unsigned byte = 1; byte < 256; ++byte) {
            const char b = static_cast<char>(byte);
            t.single[byte] = decodeOne(&b, 1);
        }
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (t.single[lead] != 0) {
                continue; // a character of its own, never a lead byte
            }
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                t.pairs[lead << 8 | trail] = decodeOne(pair, 2);
            }
        }
        t.ok = true;
        return t;
    }();
    return table;
}

// The same text decodeWith() gives for code page 932, by table.
// `roundTrips`: every character is the code the converter writes for it,
// so the text goes back byte for byte (false also when unknown).
QString decodeCp932(QByteArrayView bytes, bool& lossy, bool& roundTrips) {
    roundTrips = false;
    const Cp932Table& table = cp932Table();
    if (!table.ok) {
        return decodeWith(bytes, TextEncoding::Cp932, lossy);
    }
    lossy = false;
    bool canonical = true;
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    char16_t* next = out;
    for (qsizetype i = 0; i < size;) {
        const unsigned byte = in[i];
        if (byte < 0x80) {
            *next++ = char16_t(byte);
            ++i;
            continue;
        }
        if (const char16_t single = table.single[byte]; single != 0) {
            canonical = canonical && contents::Cp932Order::KeyWeight(single) == (byte << 8);
            *next++ = single;
            ++i;
            continue;
        }
        if (i + 1 < size) {
            const unsigned code = byte << 8 | in[i + 1];
            if (const char16_t pair = table.pairs[code]; pair != 0) {
                // One of the code page's duplicates reads back as the other code.
                canonical = canonical && contents::Cp932Order::KeyWeight(pair) == code;
                *next++ = pair;
                i += 2;
                continue;
            }
        }
        lossy = true;
        *next++ = u'\uFFFD';
        ++i;
    }
    text.resize(next - out);
    roundTrips = canonical && !lossy;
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
    bool roundTrips = false;
    QString raw = decoded.encoding == TextEncoding::Utf8 ? QString::fromUtf8(bytes)
                  : decoded.encoding == TextEncoding::Cp932
                      ? decodeCp932(bytes, lossy, roundTrips)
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
        // come back as it was. The table decoder has told already.
        const auto again = roundTrips ? std::optional<QByteArray>(bytes.toByteArray())
                                      : Encode(decoded.text, decoded.encoding, decoded.lineEnds);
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
