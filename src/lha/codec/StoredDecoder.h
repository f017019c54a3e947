#pragma once

#include "lha/codec/Decoder.h"

#include <cstdint>

namespace kiri::lha {

// -lh0-, -lz4-, -pm0-: the data are stored as they are. Also serves every
// method for an empty member, which needs no data at all.
class StoredDecoder final : public Decoder {
public:
    StoredDecoder(ByteSource& in, std::uint64_t compressedSize, std::uint64_t originalSize);

    std::size_t read(std::uint8_t* out, std::size_t size) override;

private:
    ByteSource& in_;
    std::uint64_t available_; // stored bytes not yet read
    std::uint64_t remaining_; // bytes still to be produced
};

} // namespace kiri::lha
