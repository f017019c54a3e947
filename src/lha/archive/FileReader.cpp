/*
 * Cuts each request to the size given at construction, then answers it from a buffered stretch of
 * the file, or straight from the file when it exceeds the buffer.
 */
#include "lha/archive/FileReader.h"

#include <algorithm>
#include <cstring>

namespace kiri::lha {

namespace {
constexpr std::size_t windowSize = 64 * 1024;
}

FileReader::FileReader(const FileHandle& file, std::uint64_t size)
    : file_(file), size_(size),
      windowCapacity_(static_cast<std::size_t>(std::min<std::uint64_t>(windowSize, size))),
      window_(new std::uint8_t[windowCapacity_]) {
}

std::size_t FileReader::readAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) {
    if (offset >= size_) {
        return 0;
    }
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset));
    if (size > windowCapacity_) {
        return file_.readAt(offset, data, size);
    }
    if (offset < windowStart_ || offset + size > windowStart_ + windowLength_) {
        // The window restarts at the requested offset, so a forward walk finds its next headers
        // already loaded.
        windowStart_ = offset;
        windowLength_ = file_.readAt(offset, window_.get(), windowCapacity_);
    }
    // A refill can come back short: with 10 bytes loaded and 24 wanted from the window's start, 10
    // are copied and returned.
    const std::size_t available =
        offset - windowStart_ < windowLength_
            ? std::min<std::size_t>(size, windowLength_ - (offset - windowStart_))
            : 0;
    std::memcpy(data, window_.get() + (offset - windowStart_), available);
    return available;
}

} // namespace kiri::lha
