// The allocator of the large record tables: small and large blocks hold
// what is put in them through growth and copies, and a large block starts
// on a huge-page boundary, which is what lets the system back it with
// huge pages.
#include "common/LargeBlockAllocator.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace {

struct Record {
    std::uint64_t offset = 0;
    std::uint32_t index = 0;
};

using Records = std::vector<Record, kiri::LargeBlockAllocator<Record>>;

Records numbered(std::size_t count) {
    Records records;
    for (std::size_t i = 0; i < count; ++i) {
        records.push_back({i * 3, static_cast<std::uint32_t>(i)});
    }
    return records;
}

bool holdsNumbers(const Records& records, std::size_t count) {
    if (records.size() != count) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (records[i].offset != i * 3 || records[i].index != i) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST(LargeBlockAllocator, BlocksOfEverySizeHoldTheirRecordsThroughGrowthAndCopies) {
    // Below the large-block size, across it by growing, and well above it.
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{1000},
                                    std::size_t{200'000}, std::size_t{1'000'000}}) {
        SCOPED_TRACE(count);
        Records grown = numbered(count);
        EXPECT_TRUE(holdsNumbers(grown, count));
        Records copy = grown;
        grown.clear();
        grown.shrink_to_fit();
        EXPECT_TRUE(holdsNumbers(copy, count));
        Records reserved;
        reserved.reserve(count);
        reserved = std::move(copy);
        EXPECT_TRUE(holdsNumbers(reserved, count));
    }
}

TEST(LargeBlockAllocator, ALargeBlockStartsOnAHugePageBoundary) {
    kiri::LargeBlockAllocator<Record> allocator;
    for (const std::size_t count : {std::size_t{100'000}, std::size_t{1'000'003}}) {
        Record* block = allocator.allocate(count);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (std::size_t{2} << 20), 0u) << count;
        block[0] = {1, 2};
        block[count - 1] = {3, 4}; // the last record is inside the mapping
        EXPECT_EQ(block[count - 1].index, 4u);
        allocator.deallocate(block, count);
    }
}
