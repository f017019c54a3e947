/*
 * Wraps POSIX descriptor calls so that callers see whole transfers instead of partial ones. The
 * loops add up what each system call moved and go on from there; a call interrupted by a signal
 * (EINTR) is repeated, and other errors become std::system_error carrying errno. readAt and
 * writeAt take an explicit offset and leave the descriptor's position alone, while read and
 * readWhole start at that position and move it.
 */
#include "lha/archive/FileHandle.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <unistd.h>

namespace kiri::lha {

FileHandle::~FileHandle() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed first, since overwriting fd_ would leak it;
        // release() then leaves the other handle at -1, so its destructor closes nothing.
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.release();
    }
    return *this;
}

std::size_t FileHandle::readAt(std::uint64_t offset, void* data, std::size_t size) const {
    auto* out = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "read");
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t FileHandle::read(void* data, std::size_t size) const {
    auto* out = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd_, out + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "read");
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::vector<std::uint8_t> FileHandle::readWhole(std::size_t size) const {
    std::vector<std::uint8_t> data(size + 1);
    std::size_t filled = 0;
    while (filled < data.size()) {
        const std::size_t want = data.size() - filled;
        const ssize_t n = ::read(fd_, data.data() + filled, want);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "read");
        }
        filled += static_cast<std::size_t>(n);
        // With size 100 the buffer is 101 bytes: a read of 100 is short and reaches the expected
        // size, so no second call is needed to see the end. A read of 60 goes round again, and one
        // of 101 fills the buffer, which tells the caller that the file grew.
        if (n == 0 || (static_cast<std::size_t>(n) < want && filled == size)) {
            break;
        }
    }
    data.resize(filled);
    return data;
}

void FileHandle::writeAt(std::uint64_t offset, const void* data, std::size_t size) const {
    const auto* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd_, in + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "write");
        }
        done += static_cast<std::size_t>(n);
    }
}

void FileHandle::sync() const {
    // The data and the size, which is what reading the archive back needs;
    // the times may follow later.
    if (::fdatasync(fd_) != 0) {
        throw std::system_error(errno, std::generic_category(), "fdatasync");
    }
}

std::string errnoText(int error) {
    return std::strerror(error);
}

} // namespace kiri::lha
