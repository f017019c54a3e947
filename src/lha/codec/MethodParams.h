#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kiri::lha {

// What distinguishes -lh5-, -lh6- and -lh7-: the window and the size of the
// position code, plus how hard the encoder searches for each.
struct MethodParams {
    unsigned dictionaryBits;   // window of 2^dictionaryBits bytes
    unsigned positionCodes;    // NP
    unsigned positionBits;     // width of the NP count in the p-table
    unsigned searchDepth;      // match-finder candidates tried per position
    unsigned niceLength;       // a match this long ends the search
    unsigned denseLengths;     // every length up to this is priced, beyond it the longest only
    unsigned parsePasses;      // optimal-parse passes per chunk
    unsigned firstChunkPasses; // the same for a stream's first chunk (priced by a greedy parse)
    unsigned blockPasses;      // further passes priced block by block

    std::uint32_t maxDistance() const { return std::uint32_t{1} << dictionaryBits; }

    static std::optional<MethodParams> forMethod(std::string_view methodId);
};

// Shared constants of the -lh5- family's bit stream.
namespace lzh {
inline constexpr unsigned literalCodes = 510; // NC: 256 literals + 254 lengths
inline constexpr unsigned lengthCodes = 19;   // NT: the code of the c-table's lengths
inline constexpr unsigned minMatch = 3;
inline constexpr unsigned maxMatch = 256;
inline constexpr unsigned maxCodeBits = 16;
inline constexpr unsigned maxBlockSymbols = 65535;
inline constexpr unsigned maxPositionCodes = 17;
} // namespace lzh

} // namespace kiri::lha
