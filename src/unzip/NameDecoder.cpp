/*
 * Turns raw member name bytes into UTF-8 and prepares the text for display and comparison.
 * decode() falls through its choices in order: bytes already valid as UTF-8 are returned as they
 * are, then the two iconv converters opened by the constructor are tried, and last each byte
 * becomes one code point. nextCodePoint() and appendUtf8() are the reader and writer of UTF-8
 * behind the validity check, that last choice and the case folding. The converters carry state
 * between calls, so one decoder must not convert in two threads at once.
 */
#include "unzip/NameDecoder.h"

#include <clocale>
#include <cstdint>
#include <cwctype>
#include <iconv.h>
#include <locale.h>

namespace kiri::unzip {

namespace {

const iconv_t noConverter = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));

// iconv_open reports failure as -1, not as null. It is mapped to null here, which convert() treats
// like a failed conversion, so a system without the code page still gets names from the later
// choices.
void* openConverter(const char* from) {
    iconv_t converter = iconv_open("UTF-8", from);
    return converter == noConverter ? nullptr : converter;
}

// Decodes one code point at `pos`; nullopt on an invalid, overlong or
// surrogate sequence.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (pos + length > text.size()) {
        return std::nullopt;
    }
    for (int i = 1; i < length; ++i) {
        unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: C0 AF carries the value 0x2F, below the 0x80 that a
    // two-byte sequence must reach.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    // The position moves only on success; after a failure it still points at the lead byte.
    pos += length;
    return value;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

bool isValidUtf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (!nextCodePoint(text, pos)) {
            return false;
        }
    }
    return true;
}

NameDecoder::NameDecoder()
    : fromCp932_(openConverter("CP932")), fromCp437_(openConverter("CP437")) {
}

NameDecoder::~NameDecoder() {
    for (void* converter : {fromCp932_, fromCp437_}) {
        if (converter) {
            iconv_close(static_cast<iconv_t>(converter));
        }
    }
}

std::optional<std::string> NameDecoder::convert(void* converter, std::string_view raw) {
    if (!converter) {
        return std::nullopt;
    }
    auto cd = static_cast<iconv_t>(converter);
    // Resets the conversion state, which an earlier name that failed may have left in the middle
    // of a character.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Room for a four-byte code point per input byte. Should it ever run out, iconv returns -1 and
    // the name goes to the next choice.
    std::string out(raw.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(raw.data());
    std::size_t inLeft = raw.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
        return std::nullopt;
    }
    // A trailing lead byte leaves iconv waiting for more: that is invalid too.
    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
        return std::nullopt;
    }
    // iconv has lowered outLeft by what it wrote, so the difference is the length of the text.
    out.resize(out.size() - outLeft);
    return out;
}

std::string NameDecoder::decode(std::string_view raw) {
    // A name flagged as UTF-8 is valid UTF-8 unless its writer lied; such a
    // name is decoded as an unflagged one, so the flag decides nothing here.
    if (isAscii(raw) || isValidUtf8(raw)) {
        return std::string(raw);
    }
    if (auto text = convert(fromCp932_, raw)) {
        return *text;
    }
    if (auto text = convert(fromCp437_, raw)) {
        return *text;
    }
    // Reached when both conversions failed or had no converter. Each byte is taken as the code
    // point of the same number, which cannot fail: E9 becomes C3 A9.
    std::string latin;
    for (char c : raw) {
        appendUtf8(latin, static_cast<unsigned char>(c));
    }
    return latin;
}

bool NameDecoder::isPlainPath(std::string_view raw, bool backslashIsSeparator) {
    // One pass without branches.
    bool plain = true;
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        plain &= byte >= 0x20 && byte < 0x7F && !(c == '\\' && backslashIsSeparator);
    }
    return plain;
}

std::string NameDecoder::displayPath(std::string decoded, bool backslashIsSeparator) {
    // Works byte by byte on UTF-8, where the bytes of a multi-byte character are all 0x80 or above
    // and match neither test. On undecoded code page 932 bytes it would break characters, since
    // 0x5C can be the second byte of one.
    for (char& c : decoded) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = '_';
        } else if (c == '\\' && backslashIsSeparator) {
            c = '/';
        }
    }
    return decoded;
}

std::string foldCase(std::string_view utf8) {
    // Created once on first use and kept for the life of the process. If the locale is missing,
    // letters outside ASCII stay as they are, apart from the sharp s.
    static const locale_t utf8Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t start = pos;
        auto c = nextCodePoint(utf8, pos);
        if (!c) {
            // An invalid byte is copied unchanged and reading resumes at the next one, so the loop
            // always advances.
            out += utf8[start];
            pos = start + 1;
            continue;
        }
        char32_t upper = *c;
        if (upper == 0xDF) { // sharp s has no one-letter capital: "SS", as Qt upper-cases it
            out += "SS";
            continue;
        }
        if (upper < 0x80) {
            if (upper >= 'a' && upper <= 'z') {
                upper -= 'a' - 'A';
            }
        } else if (utf8Locale) {
            upper = static_cast<char32_t>(towupper_l(static_cast<wint_t>(upper), utf8Locale));
        }
        appendUtf8(out, upper);
    }
    return out;
}

} // namespace kiri::unzip
