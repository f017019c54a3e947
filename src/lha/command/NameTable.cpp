/*
 * Keeps hash-to-member entries by linear probing: insert() grows the slots before they pass seven
 * eighths full, and find() walks from the tag's slot to the first empty one.
 */
#include "lha/command/NameTable.h"

#include <algorithm>
#include <bit>

namespace kiri::lha {

void NameTable::reserve(std::size_t count) {
    // The added seventh keeps `count` entries within the limit: 100 asks for 115 and gets 128
    // slots, which take 112 before growing.
    const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(16, count + count / 7 + 1));
    if (wanted > slots_.size()) {
        rehash(wanted);
    }
}

void NameTable::insert(std::uint64_t hash, std::size_t member) {
    if (8 * (count_ + 1) > 7 * slots_.size()) {
        rehash(std::max<std::size_t>(16, 2 * slots_.size()));
    }
    place({static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(member + 1)});
    ++count_;
}

std::vector<std::size_t> NameTable::find(std::uint64_t hash) const {
    std::vector<std::size_t> found;
    if (slots_.empty()) {
        return found;
    }
    const auto tag = static_cast<std::uint32_t>(hash);
    const std::size_t mask = slots_.size() - 1;
    // Ends because insert() leaves at least one slot empty.
    for (std::size_t i = tag & mask; slots_[i].member != 0; i = (i + 1) & mask) {
        if (slots_[i].tag == tag) {
            found.push_back(slots_[i].member - 1);
        }
    }
    return found;
}

void NameTable::rehash(std::size_t slotCount) {
    std::vector<Slot> old(slotCount);
    old.swap(slots_);
    // An entry's place depends on the mask, so each is probed anew; count_ does not change.
    for (const Slot& slot : old) {
        if (slot.member != 0) {
            place(slot);
        }
    }
}

void NameTable::place(Slot slot) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = slot.tag & mask;
    while (slots_[i].member != 0) {
        i = (i + 1) & mask;
    }
    slots_[i] = slot;
}

} // namespace kiri::lha
