#include "lha/codec/Crc16.h"

#include <gtest/gtest.h>

#include <string>

using kiri::lha::Crc16;

TEST(Crc16, KnownVectors) {
    struct Case {
        std::string data;
        std::uint16_t crc;
    };
    const Case cases[] = {
        {"123456789", 0xBB3D},
        {std::string(16, '\xFF'), 0x7040},
        {std::string(16, '\0'), 0x0000},
        {"", 0x0000},
        // Long enough for the eight-byte steps and an odd tail.
        {"The quick brown fox jumps over the lazy dog", 0xFCDF},
    };
    for (const Case& c : cases) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.data.data());
        EXPECT_EQ(Crc16::of(bytes, c.data.size()), c.crc) << c.data.size() << " bytes";
        // Fed one byte at a time, the result is the same.
        Crc16 pieces;
        for (std::size_t i = 0; i < c.data.size(); ++i) {
            pieces.update(bytes + i, 1);
        }
        EXPECT_EQ(pieces.value(), c.crc);
    }
}
