#pragma once

#include <cstddef>
#include <cstdint>

namespace kiri::lha {

// Where a codec reads its input. read() fills up to `size` bytes and returns
// how many it gave; fewer than asked only at the end of the data, 0 after it.
// I/O errors are thrown (ArchiveError or MemberError).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::size_t read(std::uint8_t* data, std::size_t size) = 0;
};

// Where a codec writes its output; throws on I/O errors (a full disk).
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(const std::uint8_t* data, std::size_t size) = 0;
};

} // namespace kiri::lha
