#include "lha/codec/UsableCores.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <thread>

namespace {

// A thread pinned to one processor, as `taskset -c N` pins a process, is
// told of that one processor alone, not of the machine's.
TEST(UsableCores, FollowsTheAffinityMask) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(kiri::lha::usableCores(), static_cast<unsigned>(CPU_COUNT(&all)));
    int first = 0;
    while (!CPU_ISSET(first, &all)) {
        ++first;
    }
    unsigned pinned = 0;
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0) {
            pinned = kiri::lha::usableCores();
        }
    }).join();
    EXPECT_EQ(pinned, 1u);
}

} // namespace
