#pragma once

#include <stdexcept>
#include <string>

// The two severities of a failure in the archiver libraries (LZH and ZIP),
// shared so that both report the same way. Standard library only.
namespace kiri {

// One member cannot be read or written (bad data, bad CRC, unsafe path,
// encrypted); the archive's other members are still usable.
class MemberError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The archive as a whole cannot be used: not an archive of its kind,
// unreadable, inconsistent in a way that makes every member suspect, or a
// change to it could not be completed.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kiri
