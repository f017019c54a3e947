#pragma once

#include "lha/codec/BitReader.h"
#include "lha/codec/Decoder.h"
#include "lha/codec/HuffmanDecodeTable.h"

#include <cstdint>
#include <memory>

namespace kiri::lha {

// What tells -lh4-, -lh5-, -lh6-, -lh7- and -lhx- apart: the window and the
// position code. Everything else in their streams is the same.
struct LhParameters {
    unsigned dictionaryBits;    // log2 of the window size
    unsigned positionCodes;     // NP: symbols of the position code
    unsigned positionCountBits; // width of the position table's count field
};

// The decoder of the block-Huffman LZ77 methods.
//
// A stream is a sequence of blocks, not byte-aligned, with no end code:
//
//   block = count:16  t-table  c-table  p-table  symbol x count
//
// The t-table codes the c-table's lengths; c symbols 0-255 are literals and
// 256-509 match lengths 3-256; a p symbol gives the bit length of the match
// distance minus one, whose other bits follow raw. Decoding stops once the
// original size is produced.
//
// The window is a linear buffer: `history` bytes of spaces (a stream may copy
// from before its start and gets spaces), then room for a chunk of output.
// Symbols are decoded into the chunk; when it is full and handed out, the
// last `history` bytes move to the front. So a match never wraps around and
// is copied in 8- or 16-byte pieces, overshooting into the slack at the end.
class LhDecoder final : public Decoder {
public:
    LhDecoder(const LhParameters& parameters, ByteSource& in, std::uint64_t compressedSize,
              std::uint64_t originalSize);

    std::size_t read(std::uint8_t* out, std::size_t size) override;

    static constexpr unsigned literalCodes = 510; // NC
    static constexpr unsigned lengthCodes = 19;   // NT
    static constexpr unsigned literalPrimaryBits = 11;
    static constexpr unsigned positionPrimaryBits = 8;

private:
    std::size_t produce(std::uint8_t* out, std::size_t size);
    void beginBlock();
    void readLengthTable(HuffmanDecodeTable& table, unsigned symbols, unsigned countBits,
                         bool hasSkip);
    void readLiteralTable();
    unsigned readCodeLength();
    unsigned decodeSymbol(const HuffmanDecodeTable& table);
    void decodeChunk();
    void slide();

    LhParameters parameters_;
    BitReader reader_;
    HuffmanDecodeTable lengthTable_;
    HuffmanDecodeTable literalTable_;
    HuffmanDecodeTable positionTable_;
    std::uint64_t remaining_;     // bytes still to be decoded
    std::uint32_t blockLeft_ = 0; // symbols left in the block; 0 before the first
    bool failed_ = false;

    std::size_t history_;  // window size: the furthest a match reaches back
    std::size_t chunkEnd_; // decoding stops here until the window slides
    std::unique_ptr<std::uint8_t[]> window_;
    std::size_t position_;  // where the next symbol goes
    std::size_t delivered_; // bytes before this have been handed out
};

} // namespace kiri::lha
