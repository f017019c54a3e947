#include "lha/codec/Crc16.h"

#include <array>

namespace kiri::lha {

namespace {

// Slicing by 4: four tables let the loop take a 32-bit word per step.
using Tables = std::array<std::array<std::uint16_t, 256>, 4>;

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
        for (int k = 1; k < 4; ++k) {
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
    while (size >= 4) {
        const unsigned a = (data[0] | (data[1] << 8)) ^ crc;
        crc = tables[3][a & 0xFF] ^ tables[2][a >> 8] ^ tables[1][data[2]] ^ tables[0][data[3]];
        data += 4;
        size -= 4;
    }
    while (size-- > 0) {
        crc = tables[0][(crc ^ *data++) & 0xFF] ^ (crc >> 8);
    }
    crc_ = static_cast<std::uint16_t>(crc);
}

} // namespace kiri::lha
