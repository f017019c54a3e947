#pragma once

#include "unzip/Member.h"

#include <cstdint>
#include <vector>

namespace kiri::unzip {

class NameDecoder;

// Reads the central directory of a ZIP file on its own, beside libzip, for
// what libzip 1.7.3 does not give: the raw name bytes with the UTF-8 flag,
// the Unicode-path and extended-timestamp extra fields, and the local
// header offsets that show members overlapping each other (a "zip bomb"
// that makes many members out of the same compressed data).
//
// Members come in central-directory order, which is libzip's index order.
// Throws ArchiveError when the directory cannot be read or members overlap.
std::vector<Member> readCentralDirectory(int fd, std::uint64_t fileSize, NameDecoder& decoder);

} // namespace kiri::unzip
