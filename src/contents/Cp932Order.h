#pragma once

#include <cstdint>

namespace kiri::contents {

// The order of the system's own character set: texts compare as their code
// page 932 (Shift-JIS) bytes, so 画 (89 E6) sorts before 文 (95 B6) and
// half-width katakana (A1-DF) between the two ranges of double-byte
// characters. A character without a code page 932 code sorts after every
// character that has one, by its code point.
class Cp932Order {
public:
    // The weight of one UTF-16 unit: a single-byte code b as b·256, a
    // double-byte code as its two bytes, 0x10000 + the unit for a character
    // without a code, and above all of them the surrogates (characters beyond
    // U+FFFF) in code point order. Weights compare as the byte strings do:
    // a single byte never equals a lead byte.
    static std::uint32_t Weight(char16_t unit) {
        const std::uint16_t code = table()[unit];
        if (code != NoCode) {
            return code;
        }
        return unit >= 0xD800 && unit <= 0xDFFF ? 0x20000u + unit : 0x10000u + unit;
    }

    // The weight cut to 16 bits for the sort keys: every character without a
    // code becomes 0xFFFF, which no code page 932 code reaches.
    static std::uint16_t KeyWeight(char16_t unit) { return table()[unit]; }

    static constexpr std::uint16_t NoCode = 0xFFFF;

private:
    static const std::uint16_t* table();
};

} // namespace kiri::contents
