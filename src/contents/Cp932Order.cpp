#include "contents/Cp932Order.h"

#include <array>
#include <iconv.h>
#include <memory>

namespace kiri::contents {

namespace {

// The code page 932 code of every UTF-16 unit, asked of the system's
// converter once; the canonical code where the code page has two for one
// character (the NEC and IBM duplicates).
std::unique_ptr<std::array<std::uint16_t, 0x10000>> buildTable() {
    auto table = std::make_unique<std::array<std::uint16_t, 0x10000>>();
    table->fill(Cp932Order::NoCode);
    const iconv_t converter = iconv_open("CP932", "UTF-16LE");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        // Without the converter only ASCII keeps its code.
        for (unsigned unit = 0; unit < 0x80; ++unit) {
            (*table)[unit] = static_cast<std::uint16_t>(unit << 8);
        }
        return table;
    }
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            continue;
        }
        char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        unsigned char out[4] = {};
        char* inPointer = in;
        char* outPointer = reinterpret_cast<char*>(out);
        std::size_t inLeft = sizeof in;
        std::size_t outLeft = sizeof out;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == std::size_t(-1)) {
            continue;
        }
        const std::size_t length = sizeof out - outLeft;
        if (length == 1) {
            (*table)[unit] = static_cast<std::uint16_t>(out[0] << 8);
        } else if (length == 2) {
            (*table)[unit] = static_cast<std::uint16_t>(out[0] << 8 | out[1]);
        }
    }
    iconv_close(converter);
    return table;
}

} // namespace

const std::uint16_t* Cp932Order::table() {
    static const auto table = buildTable();
    return table->data();
}

} // namespace kiri::contents
