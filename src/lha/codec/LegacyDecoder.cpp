#include "lha/codec/LegacyDecoder.h"

#include "lha/Error.h"

#include <algorithm>
#include <lha_decoder.h>
#include <string>

namespace kiri::lha {

namespace {

LHADecoderType* decoderType(std::string_view methodId) {
    std::string name(methodId); // liblhasa wants a mutable C string
    return lha_decoder_for_name(name.data());
}

} // namespace

bool LegacyDecoder::supports(std::string_view methodId) {
    return decoderType(methodId) != nullptr;
}

LegacyDecoder::LegacyDecoder(std::string_view methodId, ByteSource& in,
                             std::uint64_t compressedSize, std::uint64_t originalSize)
    : in_(in), available_(compressedSize), remaining_(originalSize) {
    LHADecoderType* type = decoderType(methodId);
    if (type != nullptr) {
        decoder_ = lha_decoder_new(type, &LegacyDecoder::pull, this,
                                   static_cast<std::size_t>(originalSize));
    }
    if (decoder_ == nullptr) {
        throw MemberError("cannot start the decoder for " + std::string(methodId));
    }
}

LegacyDecoder::~LegacyDecoder() {
    lha_decoder_free(decoder_);
}

std::size_t LegacyDecoder::pull(void* buffer, std::size_t size, void* self) {
    auto& decoder = *static_cast<LegacyDecoder*>(self);
    if (decoder.sourceError_) {
        return 0;
    }
    const std::size_t ask =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, decoder.available_));
    // liblhasa takes a short count for the end of the data: fill it all.
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t filled = 0;
    try {
        // No exception may pass through liblhasa's C code: keep it for read().
        while (filled < ask) {
            const std::size_t got = decoder.in_.read(out + filled, ask - filled);
            if (got == 0) {
                break;
            }
            filled += got;
        }
    } catch (...) {
        decoder.sourceError_ = std::current_exception();
    }
    decoder.available_ -= filled;
    decoder.inputEnded_ = decoder.inputEnded_ || filled < size;
    return filled;
}

std::size_t LegacyDecoder::read(std::uint8_t* out, std::size_t size) {
    // Pieces of at most maxPiece, so that the output made past the end of
    // the input is checked often.
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>({size, remaining_, maxPiece}));
    if (wanted == 0) {
        return 0;
    }
    const std::size_t got = lha_decoder_read(decoder_, out, wanted);
    if (sourceError_) {
        std::rethrow_exception(sourceError_);
    }
    // liblhasa stops producing when its input runs out or is unusable, except
    // that some of its decoders (-pm1-) go on making data from nothing. What
    // the last buffered bits of a stream can yield is far less than maxAfterEnd.
    if (inputEnded_) {
        afterEnd_ += got;
    }
    if (got == 0 || afterEnd_ > maxAfterEnd) {
        throw MemberError("compressed data end early");
    }
    remaining_ -= got;
    return got;
}

} // namespace kiri::lha
