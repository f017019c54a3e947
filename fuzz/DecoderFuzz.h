#pragma once

// The decoders' fuzz entry, shared by the fuzz target and the regression test
// that replays saved inputs.
//
// Input layout: byte 0 picks the method (low 4 bits) and how the data are
// fed and drained (high 4 bits); bytes 1-3 give the original size (at most
// 1 MiB); the rest is the compressed stream.

#include "lha/Error.h"
#include "lha/codec/Decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace kiri::fuzz {

inline constexpr std::array<std::string_view, 16> decoderFuzzMethods{
    "-lh5-", "-lh6-", "-lh7-", "-lh4-", "-lhx-", "-lh0-", "-lz4-", "-pm0-",
    "-lh1-", "-lzs-", "-lz5-", "-pm1-", "-pm2-", "-lh5-", "-lh7-", "-lh1-"};

// Gives the stream in pieces of at most `piece` bytes.
class FuzzSource : public lha::ByteSource {
public:
    FuzzSource(const std::uint8_t* data, std::size_t size, std::size_t piece)
        : data_(data), size_(size), piece_(piece) {}
    std::size_t read(std::uint8_t* out, std::size_t size) override {
        const std::size_t n = std::min({size, piece_, size_ - at_});
        if (n > 0) {
            std::memcpy(out, data_ + at_, n);
        }
        at_ += n;
        return n;
    }
    std::size_t taken() const { return at_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t piece_;
    std::size_t at_ = 0;
};

// Decodes one input. A MemberError is a correct outcome; anything else
// (another exception, too much output, reading past the stored size) is a
// fault and aborts through an exception the fuzzer reports.
inline void fuzzDecoders(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return;
    }
    const std::string_view method = decoderFuzzMethods[data[0] & 0x0F];
    const unsigned mode = data[0] >> 4;
    const std::size_t inPiece = (mode & 1) ? 1 : SIZE_MAX;
    static constexpr std::size_t outPieces[] = {65536, 1, 7, 4093, 300000, 65536, 1000, 65536};
    const std::size_t outPiece = outPieces[mode >> 1];
    const std::uint64_t originalSize =
        (data[1] | (std::uint32_t{data[2]} << 8) | (std::uint32_t{data[3]} << 16)) % (1u << 20);
    const std::uint8_t* stream = data + 4;
    const std::size_t streamSize = size - 4;
    // The stored size may be shorter than what follows it, as in an archive.
    const std::uint64_t compressedSize = (mode & 2) ? streamSize / 2 : streamSize;

    if (!lha::isDecodable(method)) {
        return;
    }
    FuzzSource source(stream, streamSize, inPiece);
    std::unique_ptr<lha::Decoder> decoder;
    std::vector<std::uint8_t> out(outPiece);
    std::uint64_t produced = 0;
    try {
        decoder = lha::createDecoder(method, source, compressedSize, originalSize);
        if (!decoder) {
            throw std::logic_error("no decoder for a decodable method");
        }
        for (;;) {
            const std::size_t n = decoder->read(out.data(), out.size());
            if (n == 0) {
                break;
            }
            produced += n;
            if (produced > originalSize || n > out.size()) {
                throw std::logic_error("decoder produced more than the original size");
            }
        }
        if (produced != originalSize) {
            throw std::logic_error("decoder stopped before the original size");
        }
    } catch (const lha::MemberError&) {
    }
    if (source.taken() > compressedSize) {
        throw std::logic_error("decoder read past the stored compressed size");
    }
}

} // namespace kiri::fuzz
