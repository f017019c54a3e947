#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kiri::lha {

enum class MemberType { File, Directory, Symlink };

// One member of an LZH archive as its header describes it.
struct Member {
    // Where it lies in the archive file.
    std::uint64_t headerOffset = 0; // first byte of the header
    std::uint64_t dataOffset = 0;   // first byte of the compressed data
    std::uint64_t headerSize = 0;   // dataOffset - headerOffset

    int level = 0;      // header level 0..3
    std::string method; // "-lh5-", "-lhd-", ...
    char osId = 0;      // 'M', 'U', 'A', ... (0 for level 0)
    std::uint64_t compressedSize = 0;
    std::uint64_t originalSize = 0;
    std::uint16_t crc = 0;
    bool hasCrc = true; // very old level-0 headers leave the CRC out

    MemberType type = MemberType::File;
    // The member's path in UTF-8 with "/" separators, directory part
    // included, as listed and matched ("src/util/make.c"; a directory member
    // is "src/util/"). Control characters are replaced by "_".
    std::string path;
    // The stored name bytes (directory + name, separators turned into "/"),
    // undecoded, so that a member can be named exactly.
    std::string rawPath;
    std::string linkTarget; // symbolic links: the target as stored

    std::int64_t mtime = 0; // modification time, seconds since 1970 UTC
    std::optional<std::int64_t> createTime, accessTime;
    std::uint8_t dosAttributes = 0x20;
    std::optional<std::uint16_t> unixMode; // st_mode with the type bits
    std::optional<std::uint16_t> uid, gid;
    std::string userName, groupName;
    std::string comment;

    // A directory member that names no directory ("", "/", "./"): the
    // archive's root, as OS-9 LHA writes it. Listed, but nothing to
    // extract or test.
    bool isArchiveRoot() const {
        return type == MemberType::Directory && path.find_first_not_of("/.") == std::string::npos &&
               path.find("..") == std::string::npos;
    }
};

} // namespace kiri::lha
