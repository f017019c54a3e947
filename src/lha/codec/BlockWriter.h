#pragma once

#include "lha/codec/BitWriter.h"
#include "lha/codec/MethodParams.h"
#include "lha/codec/Symbol.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kiri::lha {

// Writes one block of the -lh5- family:
//
//   blocksize:16  t-table  c-table  p-table  symbol × blocksize
//
// The c-table (literals and lengths) is sent as code lengths, themselves
// coded with the small t-table; the p-table codes the distances' bit lengths.
// Every table written is complete, or in the single-symbol form, which the
// first block of a stream never uses for its c-table or t-table (some readers
// reject it there).
class BlockWriter {
public:
    // How often each c-symbol and each position code occurs in some symbols.
    struct Counts {
        std::array<std::uint32_t, lzh::literalCodes> code{};
        std::array<std::uint32_t, lzh::maxPositionCodes> position{};

        void add(const Symbol* symbols, std::size_t n);
        Counts& operator+=(const Counts& other);
        Counts& operator-=(const Counts& other);
    };

    explicit BlockWriter(const MethodParams& params) : params_(params) {}

    // Writes blocks of another method from now on (the tables are rebuilt
    // for every block anyway).
    void restart(const MethodParams& params) { params_ = params; }

    // count is 1…65 535.
    void write(BitWriter& out, const Symbol* symbols, std::size_t count, bool firstBlock);
    // write(), choosing whether to search for a c-code of shorter codes that
    // makes the block smaller (worth it unless the data hardly compresses).
    void write(BitWriter& out, const Symbol* symbols, std::size_t count, bool firstBlock,
               bool searchCodeLimit);

    // write() unless the stream would then hold more than `maxBits` bits;
    // returns whether the block was written.
    bool write(BitWriter& out, const Symbol* symbols, std::size_t count, bool firstBlock,
               bool searchCodeLimit, std::uint64_t maxBits);

    // The size in bits that write() would produce for symbols with these counts.
    std::uint64_t measure(const Counts& counts, bool firstBlock);

private:
    struct Tables {
        std::array<std::uint8_t, lzh::literalCodes> codeLength;
        std::array<std::uint16_t, lzh::literalCodes> code;
        std::array<std::uint8_t, lzh::lengthCodes> tLength;
        std::array<std::uint16_t, lzh::lengthCodes> tCode;
        std::array<std::uint8_t, lzh::maxPositionCodes> positionLength;
        std::array<std::uint16_t, lzh::maxPositionCodes> positionCode;
        int singleCode;     // the c-table's symbol in single-symbol form, else -1
        int singleT;        // likewise for the t-table
        int singlePosition; // likewise for the p-table
        Counts freq;
        unsigned codeTop;   // one past the last c-symbol that occurs
        unsigned usedCodes; // c-symbols that occur
    };

    void countsSet(); // after t_.freq changes
    unsigned codeLengthCount() const;
    // codeLimit: the longest c-code allowed (the others may take 16 bits).
    void buildTables(bool firstBlock, unsigned codeLimit);
    void buildCodeLengths(bool firstBlock, unsigned limit);
    void buildTLengths(bool firstBlock);
    void buildPositionLengths();
    void buildCodes();
    template <class Out> void writeTables(Out& out) const;
    std::uint64_t tableBits() const;
    std::uint64_t symbolBits() const;
    // Returns the bits of the tables and the symbols.
    std::uint64_t buildCheapestTables(bool firstBlock);

    MethodParams params_;
    Tables t_;
};

} // namespace kiri::lha
