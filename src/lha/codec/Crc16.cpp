#include "lha/codec/Crc16.h"

#include <array>

namespace kiri::lha {

namespace {

// Slicing by 8: eight tables let the loop take eight bytes per step, which
// matters because every extracted and every packed byte goes through here.
using Tables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr Tables makeTables() {
    Tables t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
        }
        t[0][i] = static_cast<std::uint16_t>(crc);
    }
    for (unsigned i = 0; i < 256; ++i) {
        for (std::size_t k = 1; k < t.size(); ++k) {
            const std::uint16_t prev = t[k - 1][i];
            t[k][i] = static_cast<std::uint16_t>(t[0][prev & 0xFF] ^ (prev >> 8));
        }
    }
    return t;
}

constexpr Tables tables = makeTables();

} // namespace

void Crc16::update(const std::uint8_t* data, std::size_t size) {
    unsigned crc = crc_;
    while (size >= 8) {
        const unsigned low = (data[0] | (data[1] << 8)) ^ crc;
        crc = tables[7][low & 0xFF] ^ tables[6][low >> 8] ^ tables[5][data[2]] ^
              tables[4][data[3]] ^ tables[3][data[4]] ^ tables[2][data[5]] ^
              tables[1][data[6]] ^ tables[0][data[7]];
        data += 8;
        size -= 8;
    }
    while (size-- > 0) {
        crc = tables[0][(crc ^ *data++) & 0xFF] ^ (crc >> 8);
    }
    crc_ = static_cast<std::uint16_t>(crc);
}

} // namespace kiri::lha
