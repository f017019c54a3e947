#include "lha/codec/ChunkEncoder.h"

#include <algorithm>

namespace kiri::lha {

ChunkEncoder::ChunkEncoder(const MethodParams& params, unsigned hashBits, bool firstOfStream)
    : params_(params),
      finder_(params.dictionaryBits, hashBits, params.searchDepth, params.niceLength),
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
    cuts_.clear();
    findCuts(symbols, 0, count);
    cuts_.push_back(count);
    std::size_t begin = 0;
    for (std::size_t end : cuts_) {
        blockWriter_.write(out, symbols + begin, end - begin, firstBlock_);
        firstBlock_ = false;
        begin = end;
    }
}

// Splits [begin, end) where two blocks with their own tables cost fewer bits
// than one, trying a few evenly spaced cuts and recursing into both sides.
void ChunkEncoder::findCuts(const Symbol* symbols, std::size_t begin, std::size_t end) {
    constexpr std::size_t minBlock = 512;
    constexpr int tries = 8;
    const std::size_t n = end - begin;
    if (n < 2 * minBlock) {
        return;
    }
    const std::uint64_t whole = blockWriter_.measure(symbols + begin, n, false);
    std::uint64_t best = whole;
    std::size_t bestCut = 0;
    for (int k = 1; k < tries; ++k) {
        const std::size_t cut = begin + n * k / tries;
        const std::uint64_t split = blockWriter_.measure(symbols + begin, cut - begin, false) +
                                    blockWriter_.measure(symbols + cut, end - cut, false);
        if (split < best) {
            best = split;
            bestCut = cut;
        }
    }
    if (bestCut == 0) {
        return;
    }
    findCuts(symbols, begin, bestCut);
    cuts_.push_back(bestCut);
    findCuts(symbols, bestCut, end);
}

} // namespace kiri::lha
