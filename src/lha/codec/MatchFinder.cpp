/*
 * Finds earlier occurrences of the bytes at the current position for an LZ77 encoder. A hash picks
 * a bucket whose head is the newest position, the root of a binary tree of older positions sorted
 * by the text that follows them. find() and skip() both insert the current position as the new
 * root while they walk the old tree; only find() reports matches. Both end in advance(), which
 * moves the shared counter one byte on, so the caller makes one call of either kind per input
 * byte, in order.
 */
#include "lha/codec/MatchFinder.h"

#include "lha/codec/MethodParams.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kiri::lha {

namespace {

// How far the bytes at `a` and `b` agree, counting from `from` (known to
// agree) up to `limit`: eight bytes at a time where the machine allows it.
inline std::uint32_t agreeing(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t from,
                              std::uint32_t limit) {
    std::uint32_t n = from;
    if constexpr (std::endian::native == std::endian::little) {
        for (; n + 8 <= limit; n += 8) {
            std::uint64_t x;
            std::uint64_t y;
            std::memcpy(&x, a + n, 8);
            std::memcpy(&y, b + n, 8);
            if (x != y) {
                // In little-endian order the lowest differing bit lies in the first differing
                // byte: bit 19 of the XOR means byte 2.
                return n + static_cast<std::uint32_t>(std::countr_zero(x ^ y) >> 3);
            }
        }
    }
    while (n < limit && a[n] == b[n]) {
        ++n;
    }
    return n;
}

} // namespace

MatchFinder::MatchFinder(unsigned dictionaryBits, unsigned hashBits, unsigned searchDepth,
                         unsigned niceLength) {
    restart(dictionaryBits, hashBits, searchDepth, niceLength);
}

void MatchFinder::restart(unsigned dictionaryBits, unsigned hashBits, unsigned searchDepth,
                          unsigned niceLength) {
    maxDistance_ = std::uint32_t{1} << dictionaryBits;
    // The ring has twice as many slots as the largest distance, so a candidate within reach has
    // not had its slot reused. With 13 dictionary bits: distance 8192, mask 16383.
    ringMask_ = (std::uint32_t{2} << dictionaryBits) - 1;
    hashBits_ = hashBits;
    searchDepth_ = searchDepth;
    niceLength_ = niceLength;
    // Starting a full ring above zero makes a link of 0 lie beyond maxDistance_, so 0 serves as
    // "no node" without a test of its own.
    pos_ = ringMask_ + 1;
    // Only the heads need clearing: a tree node is read only once entered.
    head_.assign(std::size_t{1} << hashBits, 0);
    const std::size_t treeSize = 2 * (std::size_t{ringMask_} + 1);
    // The tree only grows; a restart with a smaller dictionary keeps the larger allocation.
    if (treeSize_ < treeSize) {
        tree_.reset();
        tree_.reset(new std::uint32_t[treeSize]);
        treeSize_ = treeSize;
    }
}

void MatchFinder::advance() {
    ++pos_;
    if (pos_ < 0xC0000000u) {
        return;
    }
    // Rebase every stored position well before the 32-bit counter wraps;
    // anything older than the ring becomes "no node".
    const std::uint32_t shift = pos_ - (ringMask_ + 1);
    // Subtracting one shift from counter and links alike preserves the distances between them.
    auto rebase = [shift](std::uint32_t& v) { v = v <= shift ? 0 : v - shift; };
    std::for_each(head_.begin(), head_.end(), rebase);
    std::for_each(tree_.get(), tree_.get() + 2 * (std::size_t{ringMask_} + 1), rebase);
    pos_ -= shift;
}

// Writes matches in order of strictly growing length and distance, at most searchDepth_ of them,
// and returns their number.
unsigned MatchFinder::find(const std::uint8_t* cur, std::uint32_t available, Match* out) {
    const std::uint32_t reach = std::min<std::uint32_t>(available, lzh::maxMatch);
    const std::uint32_t limit = std::min<std::uint32_t>(reach, niceLength_);
    if (limit < lzh::minMatch) {
        // Too few bytes for a match: the position is not inserted, but the counter must still keep
        // step with `cur`.
        advance();
        return 0;
    }
    const std::uint32_t h = hash(cur);
    std::uint32_t candidate = head_[h];
    head_[h] = pos_;
    // These two point at the links still to be filled, at first those of the new node.
    std::uint32_t* smaller = &tree_[(pos_ & ringMask_) << 1];
    std::uint32_t* larger = smaller + 1;
    std::uint32_t smallerLength = 0;
    std::uint32_t largerLength = 0;
    std::uint32_t best = lzh::minMatch - 1;
    unsigned count = 0;
    for (unsigned depth = searchDepth_;; --depth) {
        // Unsigned distance back to the candidate; the same value turns `cur` into the candidate's
        // address below.
        const std::uint32_t delta = pos_ - candidate;
        if (depth == 0 || delta > maxDistance_) {
            *smaller = *larger = 0;
            break;
        }
        std::uint32_t* pair = &tree_[(candidate & ringMask_) << 1];
        const std::uint8_t* earlier = cur - delta;
        // Whatever is left of the tree sorts between the last smaller and the last larger string,
        // so it shares at least the shorter of their two prefixes with `cur`.
        const std::uint32_t length =
            agreeing(earlier, cur, std::min(smallerLength, largerLength), limit);
        if (length > best) {
            best = length;
            // The tree compares only up to niceLength_, but a match that gets that far is reported
            // at its real length, up to maxMatch.
            const std::uint32_t full =
                length == limit ? agreeing(earlier, cur, length, reach) : length;
            out[count++] = {static_cast<std::uint16_t>(full),
                            static_cast<std::uint16_t>(delta - 1)};
        }
        if (length == limit) {
            // Same string as far as the tree looks: the new node takes its place.
            *smaller = pair[0];
            *larger = pair[1];
            break;
        }
        if (earlier[length] < cur[length]) {
            *smaller = candidate;
            // The candidate and its smaller side now hang below the new node; only its larger side
            // can still hold strings nearer to `cur`.
            smaller = pair + 1;
            candidate = *smaller;
            smallerLength = length;
        } else {
            *larger = candidate;
            larger = pair;
            candidate = *larger;
            largerLength = length;
        }
    }
    advance();
    return count;
}

// Inserts a position without reporting matches, for bytes already covered by one. The walk must
// order and cut the tree exactly as find() does, since both work on the same nodes.
void MatchFinder::skip(const std::uint8_t* cur, std::uint32_t available) {
    const std::uint32_t limit =
        std::min({available, static_cast<std::uint32_t>(lzh::maxMatch), niceLength_});
    if (limit < lzh::minMatch) {
        advance();
        return;
    }
    const std::uint32_t h = hash(cur);
    std::uint32_t candidate = head_[h];
    head_[h] = pos_;
    std::uint32_t* smaller = &tree_[(pos_ & ringMask_) << 1];
    std::uint32_t* larger = smaller + 1;
    std::uint32_t smallerLength = 0;
    std::uint32_t largerLength = 0;
    for (unsigned depth = searchDepth_;; --depth) {
        const std::uint32_t delta = pos_ - candidate;
        if (depth == 0 || delta > maxDistance_) {
            *smaller = *larger = 0;
            break;
        }
        std::uint32_t* pair = &tree_[(candidate & ringMask_) << 1];
        const std::uint8_t* earlier = cur - delta;
        const std::uint32_t length =
            agreeing(earlier, cur, std::min(smallerLength, largerLength), limit);
        // The equal older node drops out of the tree, and later searches meet the nearer position
        // instead.
        if (length == limit) {
            *smaller = pair[0];
            *larger = pair[1];
            break;
        }
        if (earlier[length] < cur[length]) {
            *smaller = candidate;
            smaller = pair + 1;
            candidate = *smaller;
            smallerLength = length;
        } else {
            *larger = candidate;
            larger = pair;
            candidate = *larger;
            largerLength = length;
        }
    }
    advance();
}

} // namespace kiri::lha
