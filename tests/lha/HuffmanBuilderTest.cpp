#include "lha/codec/HuffmanBuilder.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace {

using kiri::lha::HuffmanBuilder;

// The cost in bits of an optimal code for `freq`, from a plain heap-based
// Huffman construction.
std::uint64_t optimalCost(const std::vector<std::uint32_t>& freq) {
    std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> heap;
    for (std::uint32_t f : freq) {
        if (f != 0) {
            heap.push(f);
        }
    }
    std::uint64_t cost = 0;
    while (heap.size() > 1) {
        const std::uint64_t a = heap.top();
        heap.pop();
        const std::uint64_t b = heap.top();
        heap.pop();
        cost += a + b;
        heap.push(a + b);
    }
    return cost;
}

struct Built {
    std::uint64_t cost = 0;
    double kraft = 0;
    unsigned longest = 0;
    bool lengthsMatchUse = true; // a length exactly where the frequency is not 0
};

Built build(const std::vector<std::uint32_t>& freq, unsigned maxBits) {
    std::vector<std::uint8_t> lengths(freq.size(), 0xEE);
    HuffmanBuilder::buildLengths(freq.data(), freq.size(), maxBits, lengths.data());
    Built built;
    for (std::size_t i = 0; i < freq.size(); ++i) {
        built.lengthsMatchUse &= (lengths[i] != 0) == (freq[i] != 0);
        built.cost += std::uint64_t{freq[i]} * lengths[i];
        if (lengths[i] != 0) {
            built.kraft += 1.0 / static_cast<double>(1u << lengths[i]);
            built.longest = std::max<unsigned>(built.longest, lengths[i]);
        }
    }
    return built;
}

// Frequencies below `limit`, a quarter of them 0; the order of the symbols
// by frequency is what the builder sorts, by different means for few and for
// many symbols and for small and large counts.
std::vector<std::uint32_t> randomFrequencies(std::size_t n, std::uint32_t limit,
                                             std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint32_t> freq(n);
    for (std::uint32_t& f : freq) {
        f = random() % 4 == 0 ? 0 : 1 + random() % limit;
    }
    freq[0] = freq[0] == 0 ? 1 : freq[0]; // at least two used
    freq[n - 1] = freq[n - 1] == 0 ? limit : freq[n - 1];
    return freq;
}

TEST(HuffmanBuilder, LengthsAreOptimalAndComplete) {
    struct Case {
        std::size_t symbols;
        std::uint32_t limit;
    };
    const Case cases[] = {{2, 5},        {7, 3},          {40, 40},       {40, 1000}, {300, 200},
                          {510, 60000},  {510, 1u << 20}, {19, 1u << 17}, {510, 3}, // many ties
                          {14, 1u << 24}};
    for (const Case& c : cases) {
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::to_string(c.symbols) + " symbols below " + std::to_string(c.limit) +
                         ", seed " + std::to_string(seed));
            const auto freq = randomFrequencies(c.symbols, c.limit, seed);
            const Built built = build(freq, 32);
            EXPECT_TRUE(built.lengthsMatchUse);
            EXPECT_EQ(built.cost, optimalCost(freq));
            EXPECT_DOUBLE_EQ(built.kraft, 1.0);
        }
    }
}

// Fibonacci counts make a plain Huffman tree as deep as there are symbols:
// the limit then holds, and the code stays complete.
TEST(HuffmanBuilder, LimitedLengths) {
    std::vector<std::uint32_t> freq = {1, 1};
    while (freq.size() < 30) {
        freq.push_back(freq[freq.size() - 1] + freq[freq.size() - 2]);
    }
    for (unsigned limit : {16u, 12u, 5u}) {
        const Built built = build(freq, limit);
        EXPECT_TRUE(built.lengthsMatchUse) << limit;
        EXPECT_EQ(built.longest, limit);
        EXPECT_DOUBLE_EQ(built.kraft, 1.0) << limit;
    }
    EXPECT_GT(build(freq, 16).cost, optimalCost(freq));
}

} // namespace
