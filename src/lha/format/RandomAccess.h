#pragma once

#include <cstddef>
#include <cstdint>

namespace kiri::lha {

// Reads bytes at any offset of an archive file; the header reader works on it
// so that it can be fed a file or a buffer.
class RandomAccess {
public:
    virtual ~RandomAccess() = default;
    // Copies up to `size` bytes from `offset`; fewer only at the end of the file.
    virtual std::size_t readAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) = 0;
    virtual std::uint64_t size() const = 0;
};

} // namespace kiri::lha
