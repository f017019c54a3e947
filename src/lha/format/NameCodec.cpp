/*
 * Guesses the charset of stored name bytes, decodes them to UTF-8 and picks the bytes to store for
 * a new name. Conversions to and from code page 932 go through one iconv descriptor per thread and
 * direction; other code pages open their own for each call. When iconv lacks a code page, decoding
 * keeps the ASCII bytes and replaces the rest. encode() decodes its own result to prove the round
 * trip, so a change to decode() can change what gets written.
 */
#include "lha/format/NameCodec.h"

#include <cerrno>
#include <iconv.h>
#include <memory>
#include <string>

namespace kiri::lha {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// One iconv descriptor per conversion and thread: opening one costs far
// more than converting a name, and a descriptor is not safe to share.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open reports failure as -1, not null. convert() then returns nothing and the callers
    // use their fallback.
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts `in`; with `strict` the first unconvertible byte fails the
    // whole conversion, otherwise it becomes `replacement`.
    std::optional<std::string> convert(std::string_view in, bool strict,
                                       std::string_view replacement) {
        if (!valid()) {
            return std::nullopt;
        }
        // Returns the descriptor to its initial state, since it is reused and an earlier strict
        // failure may have stopped midway.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        char buffer[512];
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            // Advances src and srcLeft past what it consumed, and the output is kept even when it
            // reports an error. E2BIG only means the 512-byte buffer is full, so the next round
            // goes on with an empty one.
            const std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (rc != static_cast<std::size_t>(-1)) {
                continue;
            }
            if (errno == E2BIG) {
                continue;
            }
            if (strict) {
                return std::nullopt;
            }
            // EILSEQ or EINVAL (a lead byte at the end): skip one byte.
            out += replacement;
            // Only one byte is dropped, so the next byte gets its own chance to start a character.
            ++src;
            --srcLeft;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        // Flushes whatever the converter still holds back once the input has ended.
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        return out;
    }

private:
    iconv_t cd_;
};

Converter& cp932ToUtf8() {
    thread_local Converter converter("UTF-8", "CP932");
    return converter;
}

Converter& utf8ToCp932() {
    thread_local Converter converter("CP932", "UTF-8");
    return converter;
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x80) {
            out += c;
        } else {
            // Latin-1 values equal their code points, so two bytes are enough: 0xE9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

// Invalid sequences in otherwise UTF-8 text (a code page we cannot open)
// are replaced so that the result is always valid UTF-8.
std::string asciiOrReplacement(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        if (static_cast<std::uint8_t>(c) < 0x80) {
            out += c;
        } else {
            // One replacement for each byte, so a broken three-byte character yields three.
            out += replacementCharacter;
        }
    }
    return out;
}

} // namespace

bool NameCodec::isAscii(std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<std::uint8_t>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool NameCodec::isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        std::size_t length = 0;
        std::uint32_t cp = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            cp = b & 0x07;
        } else {
            // 0x80 to 0xBF cannot start a character, 0xC0 and 0xC1 could only start overlong
            // forms, and 0xF5 upwards would pass U+10FFFF.
            return false;
        }
        // A sequence cut off by the end of the text is invalid; this also keeps the loop below
        // within bounds.
        if (i + length > bytes.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<std::uint8_t>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte adds six bits: E3 81 82 goes from 3 to 0xC1 to 0x3042.
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

NameCharset NameCodec::detect(std::string_view bytes, char osId,
                              std::optional<std::uint32_t> codePage) {
    // Comes first, so a code-page record has no effect on a pure ASCII name. For other names the
    // record outranks the guess below.
    if (isAscii(bytes)) {
        return NameCharset::Ascii;
    }
    if (codePage) {
        switch (*codePage) {
        case 65001:
            return NameCharset::Utf8;
        case 932:
            return NameCharset::Cp932;
        case 28591:
            return NameCharset::Latin1;
        default:
            // The enum does not carry the number, so decode() must be given the same codePage.
            return NameCharset::CodePage;
        }
    }
    if (isValidUtf8(bytes)) {
        return NameCharset::Utf8;
    }
    return osId == 'A' ? NameCharset::Latin1 : NameCharset::Cp932;
}

std::string NameCodec::decode(std::string_view bytes, NameCharset charset,
                              std::optional<std::uint32_t> codePage) {
    switch (charset) {
    case NameCharset::Ascii:
        return std::string(bytes);
    case NameCharset::Utf8:
        // A code-page record can claim UTF-8 for bytes that are not, hence the check.
        return isValidUtf8(bytes) ? std::string(bytes) : asciiOrReplacement(bytes);
    case NameCharset::Latin1:
        return latin1ToUtf8(bytes);
    case NameCharset::Cp932:
        if (auto text = cp932ToUtf8().convert(bytes, false, replacementCharacter)) {
            return *text;
        }
        return asciiOrReplacement(bytes);
    case NameCharset::CodePage: {
        // Builds the iconv name from the number, such as "CP1252" for 1252.
        const std::string name = "CP" + std::to_string(codePage.value_or(932));
        Converter converter("UTF-8", name.c_str());
        if (auto text = converter.convert(bytes, false, replacementCharacter)) {
            return *text;
        }
        return asciiOrReplacement(bytes);
    }
    }
    return std::string(bytes);
}

std::string NameCodec::encode(std::string_view utf8) {
    if (isAscii(utf8)) {
        return std::string(utf8);
    }
    // Strict, so a single character without a code rejects the whole conversion instead of storing
    // a substitute.
    auto encoded = utf8ToCp932().convert(utf8, true, {});
    // A name that our own reader would take for UTF-8, or that does not read
    // back as written (code page 932 maps some characters many-to-one), is
    // stored as UTF-8.
    if (!encoded || isValidUtf8(*encoded) || decode(*encoded, NameCharset::Cp932) != utf8) {
        // Returned unchanged, which is how codePageOf() in HeaderWriter.cpp recognises UTF-8.
        return std::string(utf8);
    }
    return *encoded;
}

} // namespace kiri::lha
