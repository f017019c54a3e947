#pragma once

#include <cstdint>
#include <memory>

namespace kiri::lha {

// A canonical Huffman code (codes of at most 16 bits) as a two-level lookup
// table. The first level is indexed by the next `primaryBits` bits of the
// stream; a code longer than that leads from its prefix's entry to a second
// table indexed by the following 16 - primaryBits bits.
//
// An entry holds the symbol in its upper 16 bits and the code's whole length
// in its low 5 bits; a first-level entry with the link flag holds the offset
// of its second-level table instead of a symbol.
class HuffmanDecodeTable {
public:
    static constexpr unsigned maxCodeLength = 16;

    HuffmanDecodeTable(unsigned symbolCount, unsigned primaryBits);

    // Builds the code from one length per symbol (0 = unused). Throws
    // MemberError unless the lengths make a complete code: an over-full or
    // incomplete set of lengths, or one over 16, is a corrupt table.
    void build(const std::uint8_t* lengths, unsigned count);
    // The one-symbol form: every lookup gives `symbol` and consumes no bits.
    void setSingle(unsigned symbol);

    // The entry for the code at the top of `bits` (at least 16 bits valid).
    std::uint32_t lookup(std::uint64_t bits) const {
        std::uint32_t entry = entries_[bits >> (64 - primaryBits_)];
        if (entry & linkFlag) [[unlikely]] {
            entry = entries_[(entry >> 16) + ((bits << primaryBits_) >> (64 - secondaryBits_))];
        }
        return entry;
    }
    static unsigned symbolOf(std::uint32_t entry) { return entry >> 16; }
    static unsigned lengthOf(std::uint32_t entry) { return entry & 0x1F; }

    const std::uint32_t* data() const { return entries_.get(); }
    unsigned primaryBits() const { return primaryBits_; }
    unsigned secondaryBits() const { return secondaryBits_; }
    static constexpr std::uint32_t linkFlag = 0x20;

private:
    unsigned symbolCount_;
    unsigned primaryBits_;
    unsigned secondaryBits_;
    // Not zeroed: build() writes every entry a lookup can reach.
    std::unique_ptr<std::uint32_t[]> entries_;
};

} // namespace kiri::lha
