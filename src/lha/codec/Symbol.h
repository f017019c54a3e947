#pragma once

#include <cstdint>

namespace kiri::lha {

// One symbol of a block: a literal (code < 256) or a match, whose code is
// 256 + length − 3 and which carries its distance − 1.
struct Symbol {
    std::uint16_t code;
    std::uint16_t distanceMinus1;
};

// The position code of a distance − 1: its bit length, followed in the
// stream by that many bits minus one.
inline unsigned positionSlot(std::uint32_t distanceMinus1) {
    return distanceMinus1 == 0 ? 0 : 32 - static_cast<unsigned>(__builtin_clz(distanceMinus1));
}

} // namespace kiri::lha
