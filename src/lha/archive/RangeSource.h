#pragma once

#include "lha/ByteStream.h"
#include "lha/archive/FileHandle.h"

#include <vector>

namespace kiri::lha {

// A member's compressed data: `length` bytes of the archive from `offset`,
// read in pieces.
class RangeSource : public ByteSource {
public:
    RangeSource(const FileHandle& file, std::uint64_t offset, std::uint64_t length);
    std::size_t read(std::uint8_t* data, std::size_t size) override;

private:
    const FileHandle& file_;
    std::uint64_t position_;
    std::uint64_t remaining_;
    std::vector<std::uint8_t> buffer_;
    std::size_t bufferPos_ = 0;
    std::size_t bufferLength_ = 0;
};

} // namespace kiri::lha
