#pragma once

#include "unzip/Member.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kiri::unzip {

// Reads a stored or deflated member straight from the archive file, past
// libzip: its local header (checked against the central directory by
// ZipArchive::read just before) and data usually in a single read, deflate
// through zlib. For archives of many small members this is most of the
// cost of an extraction; the other methods go through libzip (MemberArchive).
//
// Streams the data to `sink` and checks them as libzip would: throws
// MemberError when they run past or stop short of the declared size, the
// deflate stream is damaged, or the CRC does not match.
bool isPlainMethod(const Member& member);
void readPlainMember(int fd, std::uint64_t fileSize, const Member& member,
                     const std::function<void(const char* data, std::size_t size)>& sink);

} // namespace kiri::unzip
