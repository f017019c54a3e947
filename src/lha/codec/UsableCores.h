#pragma once

namespace kiri::lha {

// The processors this process may run on (its affinity mask, as `taskset`
// sets it), at least 1; the machine's count when the mask cannot be read.
// More worker threads than this only take turns on the same processors.
unsigned usableCores();

} // namespace kiri::lha
