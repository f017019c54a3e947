#include "lha/codec/MatchFinder.h"

#include "lha/codec/MethodParams.h"
#include "support/Files.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using kiri::lha::Match;
using kiri::lha::MatchFinder;
using kiri::lha::MethodParams;

// Random bytes in which the `agree` bytes at `distance` repeat those at the
// start, followed by a byte that differs and more random bytes.
std::vector<std::uint8_t> plantedRepeat(std::uint32_t distance, std::uint32_t agree) {
    const std::string noise = kiri::test::randomBytes(distance + agree + 400, 21);
    std::vector<std::uint8_t> data(noise.begin(), noise.end());
    std::copy_n(data.begin(), agree, data.begin() + distance);
    data[distance + agree] = static_cast<std::uint8_t>(data[agree] ^ 0xA5);
    return data;
}

// The longest match the finder reports at `at`, after entering every
// position before it; {0, 0} when there is none.
Match longestAt(const MethodParams& params, const std::vector<std::uint8_t>& data, std::uint32_t at,
                std::uint32_t available) {
    MatchFinder finder(params.dictionaryBits, 16, params.searchDepth, params.niceLength);
    for (std::uint32_t i = 0; i < at; ++i) {
        finder.skip(data.data() + i, static_cast<std::uint32_t>(data.size() - i));
    }
    Match found[kiri::lha::lzh::maxMatch];
    const unsigned count = finder.find(data.data() + at, available, found);
    return count == 0 ? Match{0, 0} : found[count - 1];
}

// Lengths around the finder's word steps (mismatches at every offset in a
// word), its nice length, the longest match, and the input's end cutting a
// match short.
TEST(MatchFinder, ReportsTheExactLengthOfARepeat) {
    struct Case {
        std::uint32_t distance;
        std::uint32_t agree;     // bytes that repeat
        std::uint32_t available; // bytes readable from the position; 0: all
        unsigned expected;       // length of the longest match
    };
    const std::vector<Case> cases = {
        {1000, 4, 0, 4},       {1000, 7, 0, 7},     {1000, 8, 0, 8},     {1000, 9, 0, 9},
        {1000, 15, 0, 15},     {1000, 16, 0, 16},   {1000, 17, 0, 17},   {1000, 127, 0, 127},
        {1000, 128, 0, 128},   {1000, 129, 0, 129}, {1000, 200, 0, 200}, {1000, 255, 0, 255},
        {1000, 256, 0, 256},   {1000, 300, 0, 256}, {1000, 100, 13, 13}, {1000, 100, 8, 8},
        {1000, 300, 131, 131}, {1000, 100, 3, 3},   {1000, 100, 2, 0},   {8192, 256, 0, 256},
        {8192, 300, 0, 256},   {8192, 131, 0, 131}, {8193, 256, 0, 0},
    };
    const MethodParams params = *MethodParams::forMethod("-lh5-");
    for (const Case& c : cases) {
        SCOPED_TRACE("distance " + std::to_string(c.distance) + " agree " +
                     std::to_string(c.agree) + " available " + std::to_string(c.available));
        const auto data = plantedRepeat(c.distance, c.agree);
        const std::uint32_t available =
            c.available != 0 ? c.available : static_cast<std::uint32_t>(data.size() - c.distance);
        const Match longest = longestAt(params, data, c.distance, available);
        EXPECT_EQ(longest.length, c.expected);
        if (c.expected != 0) {
            EXPECT_EQ(longest.distanceMinus1 + 1u, c.distance);
        }
    }
}

} // namespace
