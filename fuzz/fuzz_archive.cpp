/*
 * Hands each input of the fuzzer to the shared archive check.
 */
#include "ArchiveFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kiri::fuzz::fuzzArchive(data, size);
    return 0;
}
