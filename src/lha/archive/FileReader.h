#pragma once

#include "lha/archive/FileHandle.h"
#include "lha/format/RandomAccess.h"

#include <memory>

namespace kiri::lha {

// Random access to an archive file through a small window, so that walking
// many small headers costs few system calls.
class FileReader : public RandomAccess {
public:
    FileReader(const FileHandle& file, std::uint64_t size);
    std::size_t readAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) override;
    std::uint64_t size() const override { return size_; }

private:
    const FileHandle& file_;
    std::uint64_t size_;
    // Left uninitialised and no larger than the file: reading the few new
    // headers after an append must not cost a 64 KiB clear.
    std::size_t windowCapacity_;
    std::unique_ptr<std::uint8_t[]> window_;
    std::uint64_t windowStart_ = 0;
    std::size_t windowLength_ = 0;
};

} // namespace kiri::lha
