#include "lha/codec/CostModel.h"

#include <cmath>

namespace kiri::lha {

namespace {

// -log2 of each symbol's share; an unseen symbol is priced as if seen once,
// so the parse may still choose it when it saves enough elsewhere.
void price(const std::uint32_t* freq, unsigned used, float* out) {
    std::uint64_t total = 0;
    for (unsigned i = 0; i < used; ++i) {
        total += freq[i];
    }
    const double bitsOfTotal = std::log2(static_cast<double>(total + 1));
    // Most symbols of a small input are unseen: they share one price, and
    // only the seen ones cost a logarithm.
    const auto unseen = static_cast<float>(bitsOfTotal);
    for (unsigned i = 0; i < used; ++i) {
        out[i] = freq[i] == 0
                     ? unseen
                     : static_cast<float>(bitsOfTotal - std::log2(static_cast<double>(freq[i])));
    }
}

} // namespace

void CostModel::learn(const Symbol* symbols, std::size_t count) {
    std::array<std::uint32_t, lzh::literalCodes> codeFreq{};
    std::array<std::uint32_t, lzh::maxPositionCodes> positionFreq{};
    for (std::size_t i = 0; i < count; ++i) {
        ++codeFreq[symbols[i].code];
        if (symbols[i].code >= 256) {
            ++positionFreq[positionSlot(symbols[i].distanceMinus1)];
        }
    }
    price(codeFreq.data(), lzh::literalCodes, code_.data());
    price(positionFreq.data(), positionCodes_, position_.data());
    for (unsigned slot = 2; slot < positionCodes_; ++slot) {
        position_[slot] += static_cast<float>(slot - 1);
    }
    ready_ = true;
}

} // namespace kiri::lha
