#include "lha/codec/ChunkEncoder.h"

#include <algorithm>

namespace kiri::lha {

ChunkEncoder::ChunkEncoder(const MethodParams& params, unsigned hashBits, bool firstOfStream)
    : params_(params), finder_(params.dictionaryBits, hashBits, params.searchDepth),
      parser_(params, finder_), model_(params.positionCodes), blockWriter_(params),
      firstBlock_(firstOfStream) {
}

void ChunkEncoder::preload(const std::uint8_t* data, std::size_t length, std::size_t available) {
    for (std::size_t i = 0; i < length; ++i) {
        finder_.skip(data + i,
                     static_cast<std::uint32_t>(std::min<std::size_t>(available - i, 1u << 16)));
    }
}

void ChunkEncoder::encode(const std::uint8_t* data, std::size_t length, std::size_t available,
                          BitWriter& out) {
    parser_.parse(data, length, available, model_, symbols_);
    writeBlocks(symbols_.data(), symbols_.size(), out);
}

void ChunkEncoder::writeBlocks(const Symbol* symbols, std::size_t count, BitWriter& out) {
    blockWriter_.write(out, symbols, count, firstBlock_);
    firstBlock_ = false;
}

} // namespace kiri::lha
