#include "lha/command/NameTable.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

using kiri::lha::NameTable;

// Entries survive growth, several members under one hash all come back, and
// hashes that differ only above the low 32 bits share their candidates (the
// caller checks each name).
TEST(NameTable, FindsEveryMemberEnteredUnderAHash) {
    NameTable table;
    std::map<std::uint32_t, std::vector<std::size_t>> expected;
    std::size_t member = 0;
    for (std::uint64_t i = 0; i < 5000; ++i) {
        // Few distinct low words, so that probe runs are long and shared.
        const std::uint64_t hash = (i << 32) | ((i * 2654435761u) % 97);
        for (int copies = 0; copies < 1 + int(i % 3); ++copies) {
            table.insert(hash, member);
            expected[static_cast<std::uint32_t>(hash)].push_back(member);
            ++member;
        }
    }
    for (const auto& [tag, members] : expected) {
        std::vector<std::size_t> found = table.find(tag);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, members) << tag;
    }
    EXPECT_TRUE(table.find(1000).empty());
    EXPECT_TRUE(NameTable().find(7).empty());
}
