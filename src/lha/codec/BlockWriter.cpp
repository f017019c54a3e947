#include "lha/codec/BlockWriter.h"

#include "lha/codec/HuffmanBuilder.h"

#include <algorithm>

namespace kiri::lha {

namespace {

// Counts bits instead of writing them, so that one routine serves both
// writing the tables and pricing them.
struct BitCounter {
    std::uint64_t bits = 0;
    void put(unsigned count, std::uint32_t) { bits += count; }
};

// Gives an incomplete single-symbol table a second, unused symbol, so that it
// can be sent as a complete two-code table.
void pairLoneSymbol(std::uint8_t* lengths, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (lengths[i] == 0) {
            lengths[i] = 1;
            return;
        }
    }
}

// Visits the t-symbols that code the c-table's lengths: 0 = one zero,
// 1 = 3…18 zeros (4 extra bits), 2 = 20…531 zeros (9 extra bits), k+2 =
// length k. A run of exactly 19 zeros has no code of its own: one zero, then
// a run of 18.
template <class Visit> void forEachTSymbol(const std::uint8_t* lengths, unsigned n, Visit visit) {
    unsigned i = 0;
    while (i < n) {
        if (lengths[i] != 0) {
            visit(lengths[i] + 2u, 0u, 0u);
            ++i;
            continue;
        }
        unsigned run = 1;
        while (i + run < n && lengths[i + run] == 0) {
            ++run;
        }
        i += run;
        if (run <= 2) {
            for (unsigned k = 0; k < run; ++k) {
                visit(0u, 0u, 0u);
            }
        } else if (run <= 18) {
            visit(1u, 4u, run - 3);
        } else if (run == 19) {
            visit(0u, 0u, 0u);
            visit(1u, 4u, 15u);
        } else {
            visit(2u, 9u, run - 20);
        }
    }
}

unsigned trimmedCount(const std::uint8_t* lengths, unsigned n) {
    while (n > 0 && lengths[n - 1] == 0) {
        --n;
    }
    return n;
}

// A code length in the t- and p-tables: 3 bits up to 6, else 111, then
// (length − 7) ones and a zero.
template <class Out> void putLengthValue(Out& out, unsigned length) {
    if (length <= 6) {
        out.put(3, length);
    } else {
        out.put(length - 3, ((1u << (length - 3)) - 1) ^ 1u);
    }
}

int singleSymbolOf(const std::uint8_t* lengths, std::size_t n, unsigned used) {
    if (used != 1) {
        return -1;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (lengths[i] != 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

void BlockWriter::Counts::add(const Symbol* symbols, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        ++code[symbols[i].code];
        if (symbols[i].code >= 256) {
            ++position[positionSlot(symbols[i].distanceMinus1)];
        }
    }
}

BlockWriter::Counts& BlockWriter::Counts::operator+=(const Counts& other) {
    for (std::size_t i = 0; i < code.size(); ++i) {
        code[i] += other.code[i];
    }
    for (std::size_t i = 0; i < position.size(); ++i) {
        position[i] += other.position[i];
    }
    return *this;
}

BlockWriter::Counts& BlockWriter::Counts::operator-=(const Counts& other) {
    for (std::size_t i = 0; i < code.size(); ++i) {
        code[i] -= other.code[i];
    }
    for (std::size_t i = 0; i < position.size(); ++i) {
        position[i] -= other.position[i];
    }
    return *this;
}

void BlockWriter::countsSet() {
    unsigned top = lzh::literalCodes;
    while (top > 0 && t_.freq.code[top - 1] == 0) {
        --top;
    }
    t_.codeTop = top;
    std::fill(t_.codeLength.begin() + top, t_.codeLength.end(), 0);
}

// The c-table's entries up to its last used code (a lone symbol's unused
// partner may sit just past codeTop).
unsigned BlockWriter::codeLengthCount() const {
    return trimmedCount(t_.codeLength.data(), std::min(t_.codeTop + 1, lzh::literalCodes));
}

void BlockWriter::buildTables(bool firstBlock, unsigned codeLimit) {
    buildCodeLengths(firstBlock, codeLimit);
    buildPositionLengths();
}

// The c-code and the t-code that describes it.
void BlockWriter::buildCodeLengths(bool firstBlock, unsigned limit) {
    // Codes from codeTop on are unused and their lengths stay 0.
    t_.usedCodes =
        HuffmanBuilder::buildLengths(t_.freq.code.data(), t_.codeTop, limit, t_.codeLength.data());
    t_.singleCode = singleSymbolOf(t_.codeLength.data(), t_.codeTop, t_.usedCodes);
    if (t_.singleCode >= 0 && firstBlock) {
        pairLoneSymbol(t_.codeLength.data(), lzh::literalCodes);
        t_.singleCode = -1;
    }
    buildTLengths(firstBlock);
}

void BlockWriter::buildTLengths(bool firstBlock) {
    t_.singleT = -1;
    t_.tLength.fill(0); // unused in the single-symbol form, so not left from an earlier block
    if (t_.singleCode >= 0) {
        return;
    }
    std::array<std::uint32_t, lzh::lengthCodes> tFreq{};
    forEachTSymbol(t_.codeLength.data(), codeLengthCount(),
                   [&](unsigned symbol, unsigned, unsigned) { ++tFreq[symbol]; });
    const unsigned usedT = HuffmanBuilder::buildLengths(tFreq.data(), lzh::lengthCodes,
                                                        lzh::maxCodeBits, t_.tLength.data());
    t_.singleT = singleSymbolOf(t_.tLength.data(), lzh::lengthCodes, usedT);
    if (t_.singleT >= 0 && firstBlock) {
        pairLoneSymbol(t_.tLength.data(), lzh::lengthCodes);
        t_.singleT = -1;
    }
}

void BlockWriter::buildPositionLengths() {
    const unsigned usedPositions = HuffmanBuilder::buildLengths(
        t_.freq.position.data(), params_.positionCodes, lzh::maxCodeBits, t_.positionLength.data());
    t_.singlePosition = usedPositions == 0 ? 0
                                           : singleSymbolOf(t_.positionLength.data(),
                                                            params_.positionCodes, usedPositions);
}

// The codes themselves are needed only to write: pricing needs the lengths.
void BlockWriter::buildCodes() {
    if (t_.singleCode < 0) {
        HuffmanBuilder::buildCodes(t_.codeLength.data(), lzh::literalCodes, t_.code.data());
        HuffmanBuilder::buildCodes(t_.tLength.data(), lzh::lengthCodes, t_.tCode.data());
    }
    HuffmanBuilder::buildCodes(t_.positionLength.data(), params_.positionCodes,
                               t_.positionCode.data());
}

template <class Out> void BlockWriter::writeTables(Out& out) const {
    if (t_.singleCode >= 0) {
        out.put(5, 0);
        out.put(5, 0);
        out.put(9, 0);
        out.put(9, static_cast<std::uint32_t>(t_.singleCode));
    } else {
        if (t_.singleT >= 0) {
            out.put(5, 0);
            out.put(5, static_cast<std::uint32_t>(t_.singleT));
        } else {
            const unsigned n = trimmedCount(t_.tLength.data(), lzh::lengthCodes);
            out.put(5, n);
            unsigned i = 0;
            while (i < n) {
                putLengthValue(out, t_.tLength[i++]);
                if (i == 3) {
                    // After the third entry: how many of the next three are zero.
                    unsigned zeros = 0;
                    while (zeros < 3 && i + zeros < n && t_.tLength[i + zeros] == 0) {
                        ++zeros;
                    }
                    out.put(2, zeros);
                    i += zeros;
                }
            }
        }
        const unsigned n = codeLengthCount();
        out.put(9, n);
        const bool tCoded = t_.singleT < 0;
        forEachTSymbol(t_.codeLength.data(), n,
                       [&](unsigned symbol, unsigned extraBits, unsigned extra) {
                           if (tCoded) {
                               out.put(t_.tLength[symbol], t_.tCode[symbol]);
                           }
                           if (extraBits > 0) {
                               out.put(extraBits, extra);
                           }
                       });
    }
    if (t_.singlePosition >= 0) {
        out.put(params_.positionBits, 0);
        out.put(params_.positionBits, static_cast<std::uint32_t>(t_.singlePosition));
    } else {
        const unsigned n = trimmedCount(t_.positionLength.data(), params_.positionCodes);
        out.put(params_.positionBits, n);
        for (unsigned i = 0; i < n; ++i) {
            putLengthValue(out, t_.positionLength[i]);
        }
    }
}

std::uint64_t BlockWriter::symbolBits() const {
    // A block has at most 65 535 symbols of at most 16 + 16 bits each: 32-bit
    // sums cannot overflow, and the loops vectorise.
    std::uint32_t bits = 0;
    if (t_.singleCode < 0) {
        for (unsigned c = 0; c < t_.codeTop; ++c) {
            bits += t_.freq.code[c] * t_.codeLength[c];
        }
    }
    for (unsigned p = 0; p < params_.positionCodes; ++p) {
        const unsigned codeBits = t_.singlePosition >= 0 ? 0 : t_.positionLength[p];
        bits += t_.freq.position[p] * (codeBits + (p > 1 ? p - 1 : 0));
    }
    return bits;
}

std::uint64_t BlockWriter::tableBits() const {
    BitCounter counter;
    writeTables(counter);
    return counter.bits;
}

namespace {

unsigned longest(const std::uint8_t* lengths, std::size_t n) {
    return *std::max_element(lengths, lengths + n);
}

} // namespace

// Builds the tables, lowering the c-code's length limit from the longest
// code it has one bit at a time while that makes the block smaller: a flatter
// code often takes fewer bits to describe than it costs in the symbols (small
// blocks, rare symbols). Lowering the other tables' limits was tried too and
// gained nothing.
std::uint64_t BlockWriter::buildCheapestTables(bool firstBlock) {
    buildTables(firstBlock, lzh::maxCodeBits);
    const std::uint64_t tables = tableBits();
    std::uint64_t bestBits = tables + symbolBits();
    if (t_.singleCode >= 0 || t_.usedCodes == 0 || tables * 64 < bestBits) {
        return bestBits; // the tables are too small a part for a flatter code to pay
    }
    const unsigned used = t_.usedCodes;
    unsigned tried = longest(t_.codeLength.data(), t_.codeTop);
    if (tried <= 1 || (1u << (tried - 1)) < used) {
        return bestBits;
    }
    // The best c- and t-lengths so far, put back when a flatter try loses.
    auto bestCodeLength = t_.codeLength;
    auto bestTLength = t_.tLength;
    int bestSingleT = t_.singleT;
    while (tried > 1 && (1u << (tried - 1)) >= used) {
        --tried;
        buildCodeLengths(firstBlock, tried);
        const std::uint64_t bits = tableBits() + symbolBits();
        if (bits >= bestBits) {
            t_.codeLength = bestCodeLength;
            t_.tLength = bestTLength;
            t_.singleT = bestSingleT;
            return bestBits;
        }
        bestBits = bits;
        bestCodeLength = t_.codeLength;
        bestTLength = t_.tLength;
        bestSingleT = t_.singleT;
    }
    return bestBits;
}

std::uint64_t BlockWriter::measure(const Counts& counts, bool firstBlock) {
    t_.freq = counts;
    countsSet();
    buildTables(firstBlock, lzh::maxCodeBits);
    BitCounter counter;
    writeTables(counter);
    return 16 + counter.bits + symbolBits();
}

void BlockWriter::write(BitWriter& out, const Symbol* symbols, std::size_t n, bool firstBlock) {
    write(out, symbols, n, firstBlock, true);
}

void BlockWriter::write(BitWriter& out, const Symbol* symbols, std::size_t n, bool firstBlock,
                        bool searchCodeLimit) {
    write(out, symbols, n, firstBlock, searchCodeLimit, UINT64_MAX);
}

bool BlockWriter::write(BitWriter& out, const Symbol* symbols, std::size_t n, bool firstBlock,
                        bool searchCodeLimit, std::uint64_t maxBits) {
    t_.freq = Counts{};
    t_.freq.add(symbols, n);
    countsSet();
    std::uint64_t bits = 0;
    if (searchCodeLimit) {
        bits = buildCheapestTables(firstBlock);
    } else {
        buildTables(firstBlock, lzh::maxCodeBits);
        bits = maxBits == UINT64_MAX ? 0 : tableBits() + symbolBits();
    }
    if (maxBits != UINT64_MAX && out.bitCount() + 16 + bits > maxBits) {
        return false;
    }
    buildCodes();
    out.put(16, static_cast<std::uint32_t>(n));
    writeTables(out);
    const bool codeBits = t_.singleCode < 0;
    const bool positionBits = t_.singlePosition < 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Symbol s = symbols[i];
        if (codeBits) {
            out.put(t_.codeLength[s.code], t_.code[s.code]);
        }
        if (s.code < 256) {
            continue;
        }
        const unsigned slot = positionSlot(s.distanceMinus1);
        if (positionBits) {
            out.put(t_.positionLength[slot], t_.positionCode[slot]);
        }
        if (slot > 1) {
            out.put(slot - 1, s.distanceMinus1 & ((1u << (slot - 1)) - 1));
        }
    }
    return true;
}

} // namespace kiri::lha
