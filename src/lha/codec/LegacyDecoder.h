#pragma once

#include "lha/codec/Decoder.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string_view>

extern "C" {
struct _LHADecoderType;
struct _LHADecoder;
}

namespace kiri::lha {

// The rare old methods (-lh1-, -lzs-, -lz5-, -pm1-, -pm2-) through liblhasa's
// decoders. liblhasa pulls its input through a callback, which we bound to
// the stored compressed size; its CRC and length counters are not used, the
// archive layer checks both itself.
class LegacyDecoder final : public Decoder {
public:
    // Whether liblhasa has a decoder for the method.
    static bool supports(std::string_view methodId);

    // Throws MemberError when liblhasa cannot start a decoder for the method.
    LegacyDecoder(std::string_view methodId, ByteSource& in, std::uint64_t compressedSize,
                  std::uint64_t originalSize);
    ~LegacyDecoder() override;

    std::size_t read(std::uint8_t* out, std::size_t size) override;

private:
    static std::size_t pull(void* buffer, std::size_t size, void* self);

    ByteSource& in_;
    std::uint64_t available_; // compressed bytes not yet handed to liblhasa
    std::uint64_t remaining_; // bytes still to be produced
    _LHADecoder* decoder_ = nullptr;
    std::exception_ptr sourceError_; // thrown by in_ inside the callback
    bool inputEnded_ = false;        // the callback has given all there is
    std::uint64_t afterEnd_ = 0;     // bytes produced since then
    static constexpr std::size_t maxPiece = 64 * 1024;
    static constexpr std::uint64_t maxAfterEnd = 1024 * 1024;
};

} // namespace kiri::lha
