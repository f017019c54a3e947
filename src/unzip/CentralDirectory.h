#pragma once

#include "unzip/Member.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kiri::unzip {

class NameDecoder;

// The central directory of a ZIP file, read on its own, beside libzip, for
// what libzip 1.7.3 does not give: the raw name bytes with the UTF-8 flag,
// the Unicode-path and extended-timestamp extra fields, and the local
// header offsets that show members overlapping each other (a "zip bomb"
// that makes many members out of the same compressed data).
struct CentralDirectory {
    // In central-directory order, which is libzip's index order.
    MemberList members;
    // The central names' bytes of the members whose path is not those
    // bytes (Member::rawName).
    std::vector<std::string> rawNames;
};

// Which members to keep, by their decoded path.
using MemberFilter = std::function<bool(const std::string& path)>;

// Keeps the members `keep` accepts, every member when it is empty; the
// overlap check takes in all of them. Throws ArchiveError when the
// directory cannot be read or, by the offsets and sizes it gives, members
// overlap.
CentralDirectory readCentralDirectory(int fd, std::uint64_t fileSize, NameDecoder& decoder,
                                      const MemberFilter& keep = {});

// Reads the member's local header when its data are about to be read: it
// must agree with the central directory (name, method, CRC and sizes), and
// its data must end before the next member or the directory begins, so that
// the members read never share bytes. Throws ArchiveError when it does not.
void checkLocalHeader(int fd, const Member& member, std::string_view centralName);

} // namespace kiri::unzip
