#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiri::lha {

// The character set of a member's stored name bytes.
enum class NameCharset { Ascii, Utf8, Cp932, Latin1, CodePage };

// Converts header name bytes to UTF-8 and back. Archives carry no charset
// (except the rare code-page record), so reading guesses: UTF-8 when the
// bytes are valid UTF-8 with non-ASCII bytes, else ISO-8859-1 for Amiga
// archives and code page 932 for all others. Writing prefers code page 932,
// which the DOS and Windows tools read, and falls back to UTF-8 for names
// that it cannot hold.
class NameCodec {
public:
    // The charset to read `bytes` (the whole stored name) with, given the
    // member's OS identifier and its code-page record if it has one.
    static NameCharset detect(std::string_view bytes, char osId,
                              std::optional<std::uint32_t> codePage = {});
    // Decodes to UTF-8; bytes that do not decode become U+FFFD.
    static std::string decode(std::string_view bytes, NameCharset charset,
                              std::optional<std::uint32_t> codePage = {});
    // The bytes to store for a UTF-8 name: code page 932 when every
    // character has a code and the result reads back unchanged, else UTF-8.
    static std::string encode(std::string_view utf8);

    static bool isAscii(std::string_view bytes);
    static bool isValidUtf8(std::string_view bytes);
    // Whether the byte opens a double-byte character in code page 932.
    static bool isCp932LeadByte(std::uint8_t byte) {
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    }
};

} // namespace kiri::lha
