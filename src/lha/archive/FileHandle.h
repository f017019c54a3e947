#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kiri::lha {

// An open file descriptor, closed when the object goes away. The helpers
// retry short reads and writes and throw std::system_error on failure.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

    // Reads up to `size` bytes at `offset`; fewer only at the end of the file.
    std::size_t readAt(std::uint64_t offset, void* data, std::size_t size) const;
    // Reads up to `size` bytes from the current position.
    std::size_t read(void* data, std::size_t size) const;
    // The rest of a regular file expected to hold `size` more bytes, read
    // with room for one more (a file that grew reads longer): usually one
    // read, since a regular file reads short only at its end.
    std::vector<std::uint8_t> readWhole(std::size_t size) const;
    void writeAt(std::uint64_t offset, const void* data, std::size_t size) const;
    // Makes what was written durable (fdatasync).
    void sync() const;

private:
    int fd_ = -1;
};

// "strerror" text of an errno value.
std::string errnoText(int error);

} // namespace kiri::lha
