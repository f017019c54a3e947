#include "lha/codec/HuffmanDecodeTable.h"

#include "lha/Error.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kiri::lha {

namespace {

// Writes `count` (a power of two) copies of `entry`, four at a time when it
// can: the table is rebuilt for every block, so this loop matters for
// archives of many small members.
void fillEntries(std::uint32_t* target, std::size_t count, std::uint32_t entry) {
    if (count < 4) {
        for (std::size_t i = 0; i < count; ++i) {
            target[i] = entry;
        }
        return;
    }
    const std::uint32_t four[4] = {entry, entry, entry, entry};
    for (std::size_t i = 0; i < count; i += 4) {
        std::memcpy(target + i, four, sizeof four);
    }
}

} // namespace

HuffmanDecodeTable::HuffmanDecodeTable(unsigned symbolCount, unsigned primaryBits)
    : symbolCount_(symbolCount), primaryBits_(primaryBits),
      secondaryBits_(maxCodeLength - primaryBits),
      // Room for the first level and the most second-level tables a complete
      // code can need: each one holds at least two codes.
      entries_(new std::uint32_t[(std::size_t{1} << primaryBits) +
                                 (symbolCount / 2 + 1) * (std::size_t{1} << secondaryBits_)]) {
}

void HuffmanDecodeTable::setSingle(unsigned symbol) {
    fillEntries(entries_.get(), std::size_t{1} << primaryBits_, symbol << 16);
}

void HuffmanDecodeTable::build(const std::uint8_t* lengths, unsigned count) {
    const auto corrupt = [] { return MemberError("corrupt Huffman table"); };
    if (count > symbolCount_) {
        throw corrupt();
    }
    std::array<unsigned, maxCodeLength + 1> perLength{};
    for (unsigned s = 0; s < count; ++s) {
        if (lengths[s] > maxCodeLength) {
            throw corrupt();
        }
        ++perLength[lengths[s]];
    }
    // A complete prefix code fills the code space exactly (Kraft sum 1).
    std::uint32_t space = 0;
    for (unsigned len = 1; len <= maxCodeLength; ++len) {
        space += perLength[len] << (maxCodeLength - len);
    }
    if (space != (1u << maxCodeLength)) {
        throw corrupt();
    }

    // Canonical codes: ascending by (length, symbol), starting from zero.
    std::array<std::uint32_t, maxCodeLength + 1> nextCode{};
    std::uint32_t code = 0;
    for (unsigned len = 1; len <= maxCodeLength; ++len) {
        nextCode[len] = code;
        code = (code + perLength[len]) << 1;
    }

    std::uint32_t* const primary = entries_.get();
    const std::size_t primarySize = std::size_t{1} << primaryBits_;
    std::size_t nextSecondary = primarySize;
    // Every first-level entry is rewritten below; clearing drops the old links.
    std::fill_n(primary, primarySize, 0);
    for (unsigned s = 0; s < count; ++s) {
        const unsigned len = lengths[s];
        if (len == 0) {
            continue;
        }
        const std::uint32_t c = nextCode[len]++;
        const std::uint32_t entry = (s << 16) | len;
        if (len <= primaryBits_) {
            const unsigned spare = primaryBits_ - len;
            fillEntries(primary + (std::size_t{c} << spare), std::size_t{1} << spare, entry);
            continue;
        }
        const unsigned tail = len - primaryBits_;
        std::uint32_t& head = primary[c >> tail];
        if (!(head & linkFlag)) {
            head = static_cast<std::uint32_t>(nextSecondary << 16) | linkFlag;
            nextSecondary += std::size_t{1} << secondaryBits_;
        }
        const unsigned spare = maxCodeLength - len;
        const std::uint32_t low = c & ((1u << tail) - 1);
        fillEntries(entries_.get() + (head >> 16) + (std::size_t{low} << spare),
                    std::size_t{1} << spare, entry);
    }
}

} // namespace kiri::lha
