#pragma once

#include "lha/ByteStream.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace kiri::lha {

// Turns one member's compressed stream back into its data. Each method is one
// implementation of this interface; the archive layer drives it, counting the
// bytes and checking the CRC, so a decoder only turns bits into bytes.
class Decoder {
public:
    virtual ~Decoder() = default;
    // Produces up to `size` bytes of the member's data. Returns 0 only once
    // the whole original size has been produced. Throws MemberError on data
    // that cannot be decoded (corrupt tables, compressed data ending early).
    virtual std::size_t read(std::uint8_t* out, std::size_t size) = 0;
};

// The decoder for a method ID such as "-lh5-", reading at most
// `compressedSize` bytes from `in` and producing exactly `originalSize`
// bytes; nullptr when the method is not supported.
std::unique_ptr<Decoder> createDecoder(std::string_view methodId, ByteSource& in,
                                       std::uint64_t compressedSize, std::uint64_t originalSize);

// Whether createDecoder() knows the method.
bool isDecodable(std::string_view methodId);

} // namespace kiri::lha
