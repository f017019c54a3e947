#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kiri::lha {

// One earlier occurrence of the bytes at the current position.
struct Match {
    std::uint16_t length;
    std::uint16_t distanceMinus1; // the distance − 1, as the stream codes it (≤ 65535)
};

// Binary-tree match finder over a sliding window. Every position is a node of
// a tree of the strings that start in the window, sorted by their bytes and
// rooted in a hash bucket of their first three bytes; inserting a position
// walks that tree once and yields, in the same walk, the nearest match of
// every length that improves on the ones before. Nodes are kept in a ring
// indexed by position, so nothing is ever moved when the window slides.
// The tree compares strings on their first `niceLength` bytes only (the
// same bound for every node keeps it ordered); a match that long is then
// extended by direct comparison.
//
// The caller owns the bytes: `cur` must have the window's `maxDistance`
// bytes before it (or every byte since the start of the data, when fewer)
// and `available` bytes from it on.
class MatchFinder {
public:
    MatchFinder(unsigned dictionaryBits, unsigned hashBits, unsigned searchDepth,
                unsigned niceLength);

    // Forgets every position, as a new finder with these settings would;
    // keeps the memory when it is large enough.
    void restart(unsigned dictionaryBits, unsigned hashBits, unsigned searchDepth,
                 unsigned niceLength);

    // Inserts the position and writes its matches, lengths strictly growing,
    // to `out` (room for 256); returns how many.
    unsigned find(const std::uint8_t* cur, std::uint32_t available, Match* out);
    // Inserts the position without collecting matches.
    void skip(const std::uint8_t* cur, std::uint32_t available);

private:
    std::uint32_t hash(const std::uint8_t* cur) const {
        const std::uint32_t key = cur[0] | (cur[1] << 8) | (cur[2] << 16);
        return (key * 2654435761u) >> (32 - hashBits_);
    }
    void advance();

    std::uint32_t maxDistance_ = 0;
    std::uint32_t ringMask_ = 0;
    unsigned hashBits_ = 0;
    unsigned searchDepth_ = 0;
    unsigned niceLength_ = 0;
    std::uint32_t pos_ = 0; // starts past the ring so that 0 means "no node"
    std::vector<std::uint32_t> head_;
    // Two children per ring slot; only read for entered positions, so never cleared.
    std::unique_ptr<std::uint32_t[]> tree_;
    std::size_t treeSize_ = 0;
};

} // namespace kiri::lha
