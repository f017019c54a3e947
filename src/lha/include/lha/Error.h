#pragma once

#include <stdexcept>
#include <string>

namespace kiri::lha {

// One member cannot be read or written (bad data, bad CRC, unsafe path);
// the archive's other members are still usable.
class MemberError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The archive as a whole cannot be used: not an LZH file, unreadable,
// or a change to it could not be completed.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kiri::lha
