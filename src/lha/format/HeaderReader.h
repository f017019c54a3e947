#pragma once

#include "lha/Member.h"
#include "lha/format/RandomAccess.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kiri::lha {

// Reads one member header of any level (0-3) with its extended headers.
class HeaderReader {
public:
    struct Result {
        std::optional<Member> member; // set when the header is sound
        std::string problem;          // why it is not, otherwise
    };

    // Largest header accepted: levels 0-2 cannot exceed 64 KiB by their size
    // fields; level 3's 32-bit size is held to 1 MiB.
    static constexpr std::uint64_t maxHeaderSize = 65536 + 2;
    static constexpr std::uint64_t maxLevel3HeaderSize = 1 << 20;

    // Parses the header at `offset`. The member's data may still run past the
    // end of the file; the caller checks that against the file size.
    static Result read(RandomAccess& in, std::uint64_t offset);

    // Where a member lies, without the member: what stepping from one header
    // to the next needs.
    struct Extent {
        std::uint64_t dataOffset = 0;     // first byte after the header
        std::uint64_t compressedSize = 0; // 0 for a directory or a link, as in read()
        std::uint64_t originalSize = 0;   // likewise
    };
    struct ExtentResult {
        std::optional<Extent> extent; // set when the header is sound
        std::string problem;          // why it is not, otherwise
    };

    // Judges the header at `offset` as read() does, checksums and CRCs
    // included, but leaves the names undecoded where the sizes do not
    // depend on them: read() gives a member exactly when this gives an
    // extent, with the same offsets and sizes, or fails with the same problem.
    static ExtentResult readExtent(RandomAccess& in, std::uint64_t offset);

    // Where the header at `offset` says its member lies, read from its size
    // fields alone: no checksum, CRC or name is judged. For a sound header
    // the extent readExtent() gives; for a damaged one any extent or none;
    // none also where only the decoded name would tell (an empty member
    // with a data size). For stepping ahead quickly when every member is
    // read whole afterwards, which judges it.
    static std::optional<Extent> guessExtent(RandomAccess& in, std::uint64_t offset);

    // The cheap part of recognising a header in unknown bytes (a
    // self-extractor's stub): the method pattern and the level. `p` must hold
    // at least 21 bytes.
    static bool hasHeaderPattern(const std::uint8_t* p);
};

} // namespace kiri::lha
