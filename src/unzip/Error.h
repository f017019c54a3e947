#pragma once

#include <stdexcept>
#include <string>

namespace kiri::unzip {

// One member cannot be extracted (bad data, bad CRC, unsafe path, encrypted);
// the archive's other members are still usable.
class MemberError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The archive as a whole cannot be used: not a ZIP file, unreadable, or
// inconsistent in a way that makes every member suspect.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kiri::unzip
