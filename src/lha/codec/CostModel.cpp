#include "lha/codec/CostModel.h"

#include <algorithm>
#include <cmath>

namespace kiri::lha {

namespace {

// -log2 of each symbol's share; an unseen symbol is priced as if seen once,
// so the parse may still choose it when it saves enough elsewhere.
void price(const std::uint32_t* freq, unsigned used, std::uint64_t total, float* out) {
    const double bitsOfTotal = std::log2(static_cast<double>(total + 1));
    // Most symbols of a small input are unseen: they share one price, and
    // only the seen ones cost a logarithm.
    const auto unseen = static_cast<float>(bitsOfTotal);
    std::fill_n(out, used, unseen);
    for (unsigned i = 0; i < used; ++i) {
        if (freq[i] != 0) {
            out[i] = static_cast<float>(bitsOfTotal - std::log2(static_cast<double>(freq[i])));
        }
    }
}

} // namespace

void CostModel::learn(const Symbol* symbols, std::size_t count) {
    std::array<std::uint32_t, lzh::literalCodes> codeFreq{};
    std::array<std::uint32_t, lzh::maxPositionCodes> positionFreq{};
    std::uint64_t matches = 0;
    for (std::size_t i = 0; i < count; ++i) {
        ++codeFreq[symbols[i].code];
        if (symbols[i].code >= 256) {
            ++positionFreq[positionSlot(symbols[i].distanceMinus1)];
            ++matches;
        }
    }
    if (count < lzh::literalCodes) {
        // Fewer symbols than codes (a small input): pricing each symbol met,
        // however often, costs less than looking at every code.
        const double bitsOfTotal = std::log2(static_cast<double>(count + 1));
        code_.fill(static_cast<float>(bitsOfTotal));
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned code = symbols[i].code;
            if (codeFreq[code] != 0) {
                code_[code] = static_cast<float>(bitsOfTotal -
                                                 std::log2(static_cast<double>(codeFreq[code])));
                codeFreq[code] = 0; // priced: later occurrences skip it
            }
        }
    } else {
        price(codeFreq.data(), lzh::literalCodes, count, code_.data());
    }
    price(positionFreq.data(), positionCodes_, matches, position_.data());
    for (unsigned slot = 2; slot < positionCodes_; ++slot) {
        position_[slot] += static_cast<float>(slot - 1);
    }
    ready_ = true;
}

} // namespace kiri::lha
