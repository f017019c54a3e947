#pragma once

#include "lha/ByteStream.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kiri::lha {

// Whether encode() can write the method ("-lh5-", "-lh6-", "-lh7-").
bool isEncodable(std::string_view methodId);

// Compresses everything `in` yields into `out` as one member's stream of the
// given method. Gives up and returns nullopt as soon as the output would reach
// `giveUpAt` bytes (the caller then stores the member as -lh0- instead);
// otherwise returns the number of bytes written. Memory use is bounded
// whatever the input's size.
std::optional<std::uint64_t> encode(std::string_view methodId, ByteSource& in, ByteSink& out,
                                    std::uint64_t giveUpAt);

struct EncodeOptions {
    // Threads that encode segments of a large input side by side (the output
    // is the same single stream, byte for byte, whatever the number); 0 = one
    // per core, at most 8; 1 = stream in this thread only.
    unsigned threads = 0;
};

// encode() with options.
std::optional<std::uint64_t> encode(std::string_view methodId, ByteSource& in, ByteSink& out,
                                    std::uint64_t giveUpAt, const EncodeOptions& options);

} // namespace kiri::lha
