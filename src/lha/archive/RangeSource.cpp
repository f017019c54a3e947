/*
 * Hands out a fixed byte range of a file through one buffer of at most 64 KiB, refilled once it is
 * drained. position_ and remaining_ follow what has been fetched into the buffer, not what the
 * caller has received.
 */
#include "lha/archive/RangeSource.h"

#include "lha/Error.h"

#include <algorithm>
#include <cstring>

namespace kiri::lha {

namespace {
constexpr std::size_t bufferSize = 64 * 1024;
}

RangeSource::RangeSource(const FileHandle& file, std::uint64_t offset, std::uint64_t length)
    : file_(file), position_(offset), remaining_(length) {
}

// Returns fewer than `size` bytes only when the range ends, and 0 once it is used up.
std::size_t RangeSource::read(std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        if (bufferPos_ == bufferLength_) {
            if (remaining_ == 0) {
                break;
            }
            if (buffer_.empty()) {
                // A range of 100 bytes gets a buffer of 100; later refills reuse it.
                buffer_.resize(
                    static_cast<std::size_t>(std::min<std::uint64_t>(bufferSize, remaining_)));
            }
            const auto want =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), remaining_));
            bufferLength_ = file_.readAt(position_, buffer_.data(), want);
            bufferPos_ = 0;
            // remaining_ is above zero here, so reading nothing means the file ends before the
            // range does.
            if (bufferLength_ == 0) {
                throw MemberError("compressed data end early (file truncated)");
            }
            position_ += bufferLength_;
            remaining_ -= bufferLength_;
        }
        const std::size_t n = std::min(size - done, bufferLength_ - bufferPos_);
        std::memcpy(data + done, buffer_.data() + bufferPos_, n);
        bufferPos_ += n;
        done += n;
    }
    return done;
}

} // namespace kiri::lha
