#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kiri::lha {

// A multimap from a name's hash to member numbers, in eight bytes a slot:
// open addressing over the hash's low 32 bits, which also tell candidates
// apart. Several members may share a hash (or its low bits); the caller
// checks each candidate's name. Member numbers are below 2^32 - 1.
class NameTable {
public:
    // Room for `count` entries without growing.
    void reserve(std::size_t count);
    void insert(std::uint64_t hash, std::size_t member);
    // The members entered under hashes with the same low 32 bits, in no order.
    std::vector<std::size_t> find(std::uint64_t hash) const;

private:
    struct Slot {
        std::uint32_t tag = 0;    // the hash's low 32 bits
        std::uint32_t member = 0; // the member's number + 1; 0: empty
    };

    void rehash(std::size_t slotCount);
    void place(Slot slot);

    // A power of two, at most seven eighths full: a lookup is rare (one a
    // command), the table's memory is paid for every member.
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

} // namespace kiri::lha
