#pragma once

#include "lha/Archive.h"
#include "lha/Error.h"
#include "lha/archive/AddPrefetch.h"
#include "lha/archive/FileHandle.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kiri::lha {

// The source failed after the member's bytes had begun to go out (it
// vanished, shrank or could not be read midway): the change as a whole
// cannot be trusted and is undone.
class SourceFailedMidway : public MemberError {
public:
    using MemberError::MemberError;
};

// Writes one new member, header and data, into an archive being built.
//
// The header is written first with provisional sizes, the data are encoded
// straight into the file behind it while the source is read in pieces, and
// the header is written again with the final sizes and CRC; its length does
// not change. When the encoder gives up (the data would not shrink), the
// data are written again as -lh0-.
class MemberWriter {
public:
    struct Written {
        std::uint64_t end = 0;            // offset after the member's data
        std::vector<std::uint8_t> header; // the final header bytes
        std::string path;                 // the member path stored
        bool endMarkerAfter = false;      // an end marker was written at `end`
    };

    // A member encoded into memory, to be placed into an archive later.
    struct Encoded {
        std::vector<std::uint8_t> bytes; // the final header, then the data
        std::size_t headerSize = 0;
        std::string path;              // the member path stored
        std::uint64_t sourceBytes = 0; // bytes read from the source
    };

    // Called with the bytes of source data read since the last call.
    using Progress = std::function<void(std::uint64_t bytes)>;

    // Writes `member` at `offset` of `out`. With `holdFirstByte` the header's
    // first byte is not written (the caller commits it later).
    // Throws MemberError when the source cannot be stored (nothing has been
    // written yet), SourceFailedMidway when it failed while being read (the
    // bytes after `offset` are then garbage to be cut off), and
    // std::system_error when writing the output fails.
    static Written write(const FileHandle& out, std::uint64_t offset, const NewMember& member,
                         const WriteOptions& options, bool holdFirstByte,
                         const Progress& progress = {});

    // write() in two halves: encode() builds the member in memory, place()
    // writes it at `offset` of `out` as write() would have. encode() throws
    // as write() does (writing nothing anywhere), and returns nothing when
    // the file is larger than `sizeLimit` (write() is then to stream it).
    static std::optional<Encoded> encode(const NewMember& member, const WriteOptions& options,
                                         std::uint64_t sizeLimit);
    // With `endMarkerAfter`, place() writes an end marker after the member in
    // the same write.
    static Written place(const FileHandle& out, std::uint64_t offset, Encoded&& encoded,
                         bool holdFirstByte, bool endMarkerAfter = false);

    // A file's bytes as member data: encoded with `method`, or stored as
    // -lh0- when they do not shrink (or `method` is -lh0-), with their CRC.
    static PrefetchedData encodeData(const std::vector<std::uint8_t>& bytes,
                                     const std::string& method);
    // encode() from data made beforehand by encodeData() of the file that
    // `status` (its lstat()) describes: nothing is read.
    static Encoded assemble(const NewMember& member, const WriteOptions& options,
                            const struct stat& status, PrefetchedData&& data);

    // The member path to store for an archive path as given: no leading
    // "/", "./" or "../", "." parts dropped, "/" at the end of a directory.
    static std::string normalizedPath(const std::string& archivePath, bool directory);

private:
    // A member described and its source opened; nothing written yet.
    struct Prepared {
        Member member;
        FileHandle source;
        std::vector<std::uint8_t> header; // with provisional sizes
    };
    static Prepared prepare(const NewMember& request, const WriteOptions& options);
    // Fills in what `st` tells of the member (its path from `request`) and
    // builds its header with the sizes `m` holds (provisional ones while the
    // data are still to come).
    static std::vector<std::uint8_t> describe(Member& m, const NewMember& request,
                                              const struct stat& st);

    // The data part of write(): header, encoded or stored data, final header.
    static void writeData(const FileHandle& out, std::uint64_t offset,
                          std::vector<std::uint8_t>& header, bool holdFirstByte,
                          const FileHandle& source, Member& member, const Progress& progress);
};

} // namespace kiri::lha
