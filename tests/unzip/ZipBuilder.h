#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kiri::test {

// Builds ZIP archives byte by byte, for the layouts the peers do not write:
// code page 932 names without the UTF-8 flag, forced ZIP64 records, and the
// damaged and hostile archives of the safety tests.
struct ZipEntry {
    std::string name;         // raw name bytes, as stored
    std::string data;         // uncompressed content
    std::uint16_t method = 0; // 0 stored, 8 deflated (by zlib); others need `packed`
    std::uint16_t flags = 0;
    std::uint8_t host = 3; // 3 Unix, 0 MS-DOS
    std::uint32_t externalAttributes = 0100644u << 16;
    std::uint16_t dosTime = (9 << 11) | (5 << 5);                 // 09:05:00
    std::uint16_t dosDate = ((2024 - 1980) << 9) | (1 << 5) | 31; // 2024-01-31
    std::optional<std::string> packed;      // compressed bytes as they are to be stored
    std::optional<std::uint64_t> size;      // declared size instead of data.size()
    std::optional<std::uint32_t> crc;       // declared CRC instead of the data's
    std::optional<std::string> centralName; // central-directory name when it differs
    bool zip64 = false;                     // sizes and offset in ZIP64 extra fields
};

struct ZipLayout {
    // Per entry: central-directory offset instead of where its header went.
    std::vector<std::optional<std::uint64_t>> offsets;
    // Per entry: no local header of its own (it lies inside another's data).
    std::vector<bool> noLocalBlock;
    bool zip64End = false; // ZIP64 end record and locator
    std::optional<std::uint16_t> declaredEntries;
};

// The local header, name, extra field and data of one entry: the same bytes
// wherever they stand in an archive.
std::string localBlock(const ZipEntry& entry);

std::string buildZip(const std::vector<ZipEntry>& entries, const ZipLayout& layout = {});

// Raw deflate, as a ZIP member stores it.
std::string deflateRaw(const std::string& data);

std::uint32_t crcOf(const std::string& data);

} // namespace kiri::test
