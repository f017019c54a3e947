#pragma once

#include "unzip/Member.h"

#include <cstdint>
#include <string>

struct zip;

namespace kiri::unzip {

// One member of an archive seen by libzip as an archive of its own, for the
// methods other than stored and deflated (PlainMember reads those): the
// member's local header and data, read from the real file in place,
// followed by a central directory of one entry made here.
//
//   [local header, name, extra, data]   bytes of the real file, from the
//                                       member's local header offset (a
//                                       false UTF-8 flag cleared)
//   [central header of the member]      made from the local header and the
//                                       real central directory's CRC/sizes
//   [ZIP64 end record and locator]      only when an offset or size needs them
//   [end of central directory]
//
// So libzip never parses the whole central directory (which costs time and
// memory for every member, and a time-zone look-up per member in libzip
// 1.7.3), and extracting k members of an n-member archive costs O(k) after
// the one O(n) reading of the directory. libzip still decompresses, runs
// its consistency check on the member and checks its CRC.
class MemberArchive {
public:
    // Throws MemberError when the member cannot be opened.
    MemberArchive(int fd, std::uint64_t fileSize, const Member& member);
    ~MemberArchive();
    MemberArchive(const MemberArchive&) = delete;
    MemberArchive& operator=(const MemberArchive&) = delete;

    zip* archive() const { return zip_; }

    // The source callback's state: the real file and the made tail.
    struct View {
        int fd = -1;
        std::uint64_t base = 0;        // the member's local header in the real file
        std::string head;              // the local header's fixed part as libzip sees it
        std::uint64_t localLength = 0; // local header, name, extra and data
        std::string tail;              // central directory and end records
        std::uint64_t position = 0;
        std::uint64_t size() const { return localLength + tail.size(); }
    };

private:
    View view_;
    zip* zip_ = nullptr;
};

} // namespace kiri::unzip
