#pragma once

#include <cstddef>
#include <cstdint>

namespace kiri::lha {

// Canonical Huffman codes of limited length, as the -lh5- family stores them:
// a table is given by its code lengths alone, codes run in order of
// (length, symbol).
class HuffmanBuilder {
public:
    static constexpr unsigned maxSymbols = 512;

    // Optimal code lengths of at most `maxBits` bits for `freq`; unused
    // symbols get 0. A lone used symbol gets length 1 (the caller writes it
    // in the single-symbol form). Returns the number of used symbols.
    static unsigned buildLengths(const std::uint32_t* freq, std::size_t count, unsigned maxBits,
                                 std::uint8_t* lengths);

    // The canonical codes for `lengths` (each ≤ 16).
    static void buildCodes(const std::uint8_t* lengths, std::size_t count, std::uint16_t* codes);

private:
    static void sortByFrequency(const std::uint32_t* freq, std::uint16_t* symbols, unsigned used);
    static void packageMerge(const std::uint32_t* weights, std::size_t count, unsigned maxBits,
                             std::uint8_t* lengths);
};

} // namespace kiri::lha
