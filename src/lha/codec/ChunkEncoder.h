#pragma once

#include "lha/codec/BitWriter.h"
#include "lha/codec/BlockWriter.h"
#include "lha/codec/CostModel.h"
#include "lha/codec/MatchFinder.h"
#include "lha/codec/MethodParams.h"
#include "lha/codec/Parser.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kiri::lha {

// Encodes consecutive chunks of one stream (or of one segment of it) into
// blocks. The caller keeps the bytes: each chunk must have the window's
// history before it, as MatchFinder requires.
class ChunkEncoder {
public:
    // Bytes parsed together; their symbols make one or more blocks.
    static constexpr std::size_t chunkSize = 128 * 1024;

    // `firstOfStream`: the first block written is the stream's first block.
    ChunkEncoder(const MethodParams& params, unsigned hashBits, bool firstOfStream);

    // Starts over as a new encoder with these settings would, keeping the
    // buffers: for the next stream or segment.
    void restart(const MethodParams& params, unsigned hashBits, bool firstOfStream);

    // Enters history that this encoder's output does not cover (the data
    // before a segment), so that the chunks after it can refer to it.
    void preload(const std::uint8_t* data, std::size_t length, std::size_t available);

    // Parses `length` (1…chunkSize) bytes at `data`, with `available` bytes
    // readable from it, and writes them as one or more blocks.
    void encode(const std::uint8_t* data, std::size_t length, std::size_t available,
                BitWriter& out);
    // encode(), stopping as soon as a block would take `out` past `maxBits`
    // bits (the stream is then given up); returns whether all was written.
    bool encode(const std::uint8_t* data, std::size_t length, std::size_t available, BitWriter& out,
                std::uint64_t maxBits);

private:
    bool writeBlocks(const Symbol* symbols, std::size_t count, BitWriter& out,
                     std::uint64_t maxBits);
    bool literalsDense(std::size_t length) const;
    void reparseByBlocks(const std::uint8_t* data, std::size_t length);
    void findCuts(const Symbol* symbols, std::size_t begin, std::size_t end);
    void findCuts(const Symbol* symbols, std::size_t begin, std::size_t end,
                  const BlockWriter::Counts& whole, std::uint64_t wholeBits);

    MethodParams params_;
    MatchFinder finder_;
    Parser parser_;
    CostModel model_;
    BlockWriter blockWriter_;
    std::vector<Symbol> symbols_;
    std::vector<std::size_t> cuts_; // block ends within the chunk, ascending
    std::vector<CostModel> blockModels_;
    std::vector<Parser::PricedRegion> regions_;
    bool firstBlock_;
    bool thorough_ = true; // the chunk compresses: its blocks are worth more effort
    bool dense_ = false;   // many of its literals, each near eight bits: more, smaller blocks pay
};

} // namespace kiri::lha
