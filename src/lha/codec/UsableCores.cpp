/*
 * Counts the processors open to the calling thread.
 */
#include "lha/codec/UsableCores.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace kiri::lha {

unsigned usableCores() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        return std::max(1, CPU_COUNT(&mask));
    }
    // hardware_concurrency() may give 0 when the count is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace kiri::lha
