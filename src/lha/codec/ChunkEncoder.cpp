#include "lha/codec/ChunkEncoder.h"

#include <algorithm>
#include <cstdint>

namespace kiri::lha {

namespace {

// How hard block cuts are looked for. Candidates are evenly spaced cuts (more
// in a long stretch, where a cut placed well saves more), then finer steps on
// either side of the best unless the stretch is short (small files, where
// they cost more than they save).
struct CutEffort {
    std::size_t minBlockSymbols; // fewer are not worth tables of their own
    int pieces;
    int piecesLong;
    std::size_t finerSteps;
    std::uint64_t minGain; // bits a cut must save: tiny gains are noise of the statistics
    unsigned extraPasses;  // parses priced block by block beyond the method's own
};
constexpr std::size_t longStretch = 8192;
constexpr std::size_t refinedStretch = 2048;
constexpr CutEffort usualEffort{512, 8, 16, 3, 64, 0};
// Chunks with a fair share of literals that cost nearly eight bits each
// (machine code, tables: the matches carry the compression) gain from more
// and smaller blocks, and the time they take is well below text's. Text
// seldom qualifies: in a wide window its few literals left may cost as much,
// but they are too few for finer blocks to pay.
constexpr CutEffort denseEffort{256, 16, 32, 8, 16, 1};
constexpr float denseLiteralBits = 7.0f;
constexpr std::size_t denseLiteralShare = 16; // at least one byte in this many a literal

const CutEffort& effortOf(bool dense) {
    return dense ? denseEffort : usualEffort;
}

} // namespace

ChunkEncoder::ChunkEncoder(const MethodParams& params, unsigned hashBits, bool firstOfStream)
    : params_(params),
      finder_(params.dictionaryBits, hashBits, params.searchDepth, params.niceLength),
      parser_(params, finder_), model_(params.positionCodes), blockWriter_(params),
      firstBlock_(firstOfStream) {
}

void ChunkEncoder::restart(const MethodParams& params, unsigned hashBits, bool firstOfStream) {
    params_ = params;
    finder_.restart(params.dictionaryBits, hashBits, params.searchDepth, params.niceLength);
    parser_.restart(params);
    model_.restart(params.positionCodes);
    blockWriter_.restart(params);
    blockModels_.clear(); // they know the number of position codes
    firstBlock_ = firstOfStream;
}

void ChunkEncoder::preload(const std::uint8_t* data, std::size_t length, std::size_t available) {
    for (std::size_t i = 0; i < length; ++i) {
        finder_.skip(data + i,
                     static_cast<std::uint32_t>(std::min<std::size_t>(available - i, 1u << 16)));
    }
}

void ChunkEncoder::encode(const std::uint8_t* data, std::size_t length, std::size_t available,
                          BitWriter& out) {
    encode(data, length, available, out, UINT64_MAX);
}

bool ChunkEncoder::encode(const std::uint8_t* data, std::size_t length, std::size_t available,
                          BitWriter& out, std::uint64_t maxBits) {
    parser_.parse(data, length, available, model_, symbols_);
    // Data that hardly compresses gains nothing from a closer look at its blocks.
    thorough_ = !parser_.nearlyIncompressible(length);
    dense_ = thorough_ && literalsDense(length);
    const unsigned blockPasses = params_.blockPasses + effortOf(dense_).extraPasses;
    for (unsigned pass = 0; pass < blockPasses && thorough_; ++pass) {
        reparseByBlocks(data, length);
    }
    return writeBlocks(symbols_.data(), symbols_.size(), out, maxBits);
}

// Whether the chunk's parse (of `length` bytes) has the literals that make
// finer blocks pay: enough of them, and dear.
bool ChunkEncoder::literalsDense(std::size_t length) const {
    float bits = 0;
    std::size_t literals = 0;
    for (const Symbol s : symbols_) {
        if (s.code < 256) {
            bits += model_.literal(static_cast<std::uint8_t>(s.code));
            ++literals;
        }
    }
    return literals > 0 && literals * denseLiteralShare >= length &&
           bits >= denseLiteralBits * static_cast<float>(literals);
}

// Prices each stretch by the tables its own block would get, and parses the
// chunk again with them: the parse then suits the blocks it will be cut into.
void ChunkEncoder::reparseByBlocks(const std::uint8_t* data, std::size_t length) {
    cuts_.clear();
    findCuts(symbols_.data(), 0, symbols_.size());
    if (cuts_.empty()) {
        return;
    }
    cuts_.push_back(symbols_.size());
    blockModels_.resize(cuts_.size(), CostModel(params_.positionCodes));
    regions_.clear();
    std::size_t symbol = 0;
    std::size_t byte = 0;
    for (std::size_t k = 0; k < cuts_.size(); ++k) {
        const std::size_t first = symbol;
        for (; symbol < cuts_[k]; ++symbol) {
            const unsigned code = symbols_[symbol].code;
            byte += code < 256 ? 1 : code - 256 + lzh::minMatch;
        }
        blockModels_[k].learn(symbols_.data() + first, symbol - first);
        regions_.push_back({byte, &blockModels_[k]});
    }
    parser_.reparse(data, length, regions_, symbols_);
}

bool ChunkEncoder::writeBlocks(const Symbol* symbols, std::size_t count, BitWriter& out,
                               std::uint64_t maxBits) {
    cuts_.clear();
    findCuts(symbols, 0, count);
    cuts_.push_back(count);
    std::size_t begin = 0;
    for (std::size_t end : cuts_) {
        if (!blockWriter_.write(out, symbols + begin, end - begin, firstBlock_, thorough_,
                                maxBits)) {
            return false;
        }
        firstBlock_ = false;
        begin = end;
    }
    return true;
}

// Splits [begin, end) where two blocks with their own tables cost fewer bits
// than one, trying a few evenly spaced cuts, then finer steps on either side
// of the best, and recursing into both sides; a stretch with more symbols
// than a block may hold is always split. The counts of the pieces between
// candidate cuts are taken as the cut moves, so each level costs about one
// pass over the symbols.
void ChunkEncoder::findCuts(const Symbol* symbols, std::size_t begin, std::size_t end) {
    if (end - begin < 2 * effortOf(dense_).minBlockSymbols) {
        return; // too short to be worth cutting, and within a block's limit
    }
    BlockWriter::Counts whole;
    whole.add(symbols + begin, end - begin);
    findCuts(symbols, begin, end, whole, blockWriter_.measure(whole, false));
}

namespace {

struct Cut {
    std::size_t at = 0; // 0: none
    BlockWriter::Counts left;
    std::uint64_t leftBits = 0;
    std::uint64_t rightBits = 0;
};

} // namespace

void ChunkEncoder::findCuts(const Symbol* symbols, std::size_t begin, std::size_t end,
                            const BlockWriter::Counts& whole, std::uint64_t wholeBits) {
    const std::size_t n = end - begin;
    const CutEffort& effort = effortOf(dense_);
    const std::size_t minBlockSymbols = effort.minBlockSymbols;
    const int pieces = thorough_ && n >= longStretch ? effort.piecesLong : effort.pieces;
    const std::size_t finerSteps = thorough_ && n >= refinedStretch ? effort.finerSteps : 0;
    const std::uint64_t minGain = effort.minGain;
    const bool mustSplit = n > lzh::maxBlockSymbols;
    if (!mustSplit && n < 2 * minBlockSymbols) {
        return;
    }
    // A cut must pay for itself clearly: tiny gains are noise of the
    // statistics and cost time further down.
    std::uint64_t best =
        mustSplit ? UINT64_MAX : wholeBits - std::min<std::uint64_t>(wholeBits, minGain);
    Cut bestCut;
    const auto consider = [&](std::size_t at, const BlockWriter::Counts& left) {
        if (mustSplit && at - begin > lzh::maxBlockSymbols && end - at > lzh::maxBlockSymbols) {
            return; // both sides still too long: not a way to cut the stretch down
        }
        BlockWriter::Counts right = whole;
        right -= left;
        const std::uint64_t leftBits = blockWriter_.measure(left, false);
        const std::uint64_t rightBits = blockWriter_.measure(right, false);
        if (leftBits + rightBits < best) {
            best = leftBits + rightBits;
            bestCut = {at, left, leftBits, rightBits};
        }
    };
    BlockWriter::Counts left;
    for (int k = 1; k < pieces; ++k) {
        const std::size_t from = begin + n * (k - 1) / pieces;
        const std::size_t cut = begin + n * k / pieces;
        left.add(symbols + from, cut - from);
        consider(cut, left);
    }
    if (bestCut.at == 0) {
        return;
    }
    const std::size_t step = n / pieces / (finerSteps + 1);
    if (finerSteps > 0 && step > 0) {
        const Cut coarse = bestCut;
        BlockWriter::Counts moved = coarse.left;
        for (std::size_t at = coarse.at, j = 0;
             j < finerSteps && at >= begin + minBlockSymbols + step; ++j) {
            BlockWriter::Counts gone;
            gone.add(symbols + at - step, step);
            moved -= gone;
            at -= step;
            consider(at, moved);
        }
        moved = coarse.left;
        for (std::size_t at = coarse.at, j = 0;
             j < finerSteps && at + step + minBlockSymbols <= end; ++j) {
            moved.add(symbols + at, step);
            at += step;
            consider(at, moved);
        }
    }
    BlockWriter::Counts bestRight = whole;
    bestRight -= bestCut.left;
    const Cut chosen = bestCut;
    findCuts(symbols, begin, chosen.at, chosen.left, chosen.leftBits);
    cuts_.push_back(chosen.at);
    findCuts(symbols, chosen.at, end, bestRight, chosen.rightBits);
}

} // namespace kiri::lha
