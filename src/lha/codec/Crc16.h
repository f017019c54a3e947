#pragma once

#include <cstddef>
#include <cstdint>

namespace kiri::lha {

// CRC-16/ARC (polynomial 0x8005 reflected, initial 0): the data CRC and the
// header CRC of LZH archives.
class Crc16 {
public:
    void update(const std::uint8_t* data, std::size_t size);
    std::uint16_t value() const { return crc_; }

    static std::uint16_t of(const std::uint8_t* data, std::size_t size) {
        Crc16 crc;
        crc.update(data, size);
        return crc.value();
    }

private:
    std::uint16_t crc_ = 0;
};

} // namespace kiri::lha
