#pragma once

#include "lha/codec/MethodParams.h"
#include "lha/codec/Symbol.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kiri::lha {

// The price in bits of each symbol, estimated from the frequencies of an
// earlier parse; it drives the optimal parse.
class CostModel {
public:
    explicit CostModel(unsigned positionCodes) : positionCodes_(positionCodes) {}

    // Forgets the prices, as a new model would (learn() sets every one).
    void restart(unsigned positionCodes) {
        positionCodes_ = positionCodes;
        ready_ = false;
    }

    bool ready() const { return ready_; }
    // Prices from the symbols of a parse (the previous pass or chunk).
    void learn(const Symbol* symbols, std::size_t count);

    float literal(std::uint8_t byte) const { return code_[byte]; }
    float length(unsigned length) const { return code_[256 + length - lzh::minMatch]; }
    // Position code plus its extra bits.
    float distance(std::uint32_t distanceMinus1) const {
        return position_[positionSlot(distanceMinus1)];
    }

private:
    unsigned positionCodes_;
    bool ready_ = false;
    std::array<float, lzh::literalCodes> code_{};
    std::array<float, lzh::maxPositionCodes> position_{};
};

} // namespace kiri::lha
