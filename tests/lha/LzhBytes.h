/*
 * Composes whole headers of levels 0 to 3 as byte strings. Each level function lays out the shared
 * fields from common and, from level 1 up, appends a chain of extended records; the sizes follow
 * from the finished parts. The header CRC is written last, because it covers the other bytes, and
 * only if the caller passes a 0x00 record with room for two bytes. Member data is not included: a
 * test appends it after the header.
 */
#pragma once

// Builds LZH member headers byte by byte for the tests, from the format's
// rules: sizes, checksums and CRCs computed here, independently of the
// library's writer.

#include "lha/codec/Crc16.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kiri::test::lzh {

// Low byte first, as in all the format's numbers: 0x1234 becomes 34 12. Higher bits are dropped.
inline void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
inline std::uint16_t crcOf(const std::string& s) {
    return kiri::lha::Crc16::of(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}
inline std::uint8_t checksum(const std::string& s, std::size_t from, std::size_t to) {
    unsigned sum = 0;
    for (std::size_t i = from; i < to; ++i) {
        sum += static_cast<std::uint8_t>(s[i]);
    }
    return static_cast<std::uint8_t>(sum);
}

// Holds only the type and payload; chain() adds the size fields around them.
struct Record {
    std::uint8_t type;
    std::string payload;
};

// An extended-header chain with `width`-byte size fields, starting with the
// size of the first record; returns the chain and where its CRC value sits
// (npos when there is no 0x00 record).
inline std::string chain(const std::vector<Record>& records, int width, std::size_t& crcAt) {
    std::string out;
    crcAt = std::string::npos;
    const auto putSize = [&](std::uint32_t v) { width == 2 ? put16(out, v) : put32(out, v); };
    for (const Record& r : records) {
        // Counts the type byte, the payload and the size field that follows: with two-byte fields,
        // a two-byte payload gives 5.
        putSize(static_cast<std::uint32_t>(1 + r.payload.size() + width));
        if (r.type == 0) {
            // At this point out ends just before the type byte, so the value starts one further
            // on.
            crcAt = out.size() + 1;
        }
        out += static_cast<char>(r.type);
        out += r.payload;
    }
    // A size of 0 ends the chain. With no records it is the whole chain.
    putSize(0);
    return out;
}

struct Fields {
    std::string method = "-lh0-";
    std::uint32_t packed = 0;
    std::uint32_t original = 0;
    std::uint32_t time = 0;
    std::uint8_t attribute = 0x20;
    std::uint16_t crc = 0;
};

// Always 19 bytes for a five-character method: 5 + 4 + 4 + 4 + 1 + 1. With the two bytes in front,
// the level lands at offset 20; a method of another length would shift every offset used below.
inline std::string common(const Fields& f, int level) {
    std::string s = f.method;
    put32(s, f.packed);
    put32(s, f.original);
    put32(s, f.time);
    s += static_cast<char>(f.attribute);
    s += static_cast<char>(level);
    return s;
}

// A member with its data: the data's CRC and sizes filled in (stored).
inline Fields stored(const std::string& data, std::uint32_t time = 0) {
    Fields f;
    f.packed = f.original = static_cast<std::uint32_t>(data.size());
    f.crc = crcOf(data);
    // Written as given, so the caller picks the unit: MS-DOS date and time for levels 0 and 1,
    // Unix seconds for levels 2 and 3.
    f.time = time;
    return f;
}

inline std::string level0(const Fields& f, const std::string& path, const std::string& area = {}) {
    std::string body = common(f, 0);
    body += static_cast<char>(path.size());
    body += path;
    put16(body, f.crc);
    body += area;
    std::string h;
    // Leaves out this byte and the checksum. The body is 22 bytes plus path and area, and must
    // stay within 255 to fit.
    h += static_cast<char>(body.size());
    h += static_cast<char>(checksum(body, 0, body.size()));
    return h + body;
}

inline std::string level1(Fields f, const std::string& name, char os,
                          const std::vector<Record>& records = {}) {
    std::size_t crcAt;
    const std::string ext = chain(records, 2, crcAt);
    // f is a copy, so the caller's size stays as it was. The chain's first size field belongs to
    // the base header and is not counted: one record with a two-byte payload makes a chain of 7
    // and adds 5.
    f.packed += static_cast<std::uint32_t>(ext.size() - 2); // the skip size counts them
    std::string body = common(f, 1);
    body += static_cast<char>(name.size());
    body += name;
    put16(body, f.crc);
    body += os;
    body += ext.substr(0, 2);
    std::string h;
    h += static_cast<char>(body.size());
    // Covers the base header only. The CRC written below lies in the records after it, so the
    // checksum stays valid.
    h += static_cast<char>(checksum(body, 0, body.size()));
    h += body + ext.substr(2);
    if (crcAt != std::string::npos) {
        // The chain starts in the last two bytes of the base header. With a four-byte name the
        // body is 29 bytes, the chain starts at 29 and the CRC of a leading 0x00 record is at 32.
        const std::size_t at = 2 + body.size() - 2 + crcAt;
        // Taken before the value is written, so it covers the payload passed in; that should be
        // two zero bytes, as readers count the field as zero.
        const std::uint16_t crc = crcOf(h);
        h[at] = static_cast<char>(crc & 0xFF);
        h[at + 1] = static_cast<char>(crc >> 8);
    }
    return h;
}

inline std::string level2(const Fields& f, char os, const std::vector<Record>& records) {
    std::size_t crcAt;
    const std::string ext = chain(records, 2, crcAt);
    // Holds the place of the total size, known only at the end, so that later offsets are already
    // final.
    std::string h = "..";
    h += common(f, 2);
    put16(h, f.crc);
    h += os;
    h += ext;
    // Must come before the size and the CRC are set, since both include the padding byte: 256
    // becomes 257.
    if ((h.size() & 0xFF) == 0) {
        h += '\0';
    }
    h[0] = static_cast<char>(h.size() & 0xFF);
    h[1] = static_cast<char>(h.size() >> 8);
    if (crcAt != std::string::npos) {
        // The chain follows 2 size bytes, 19 common bytes, 2 for the data CRC and the OS byte.
        const std::size_t at = 24 + crcAt;
        const std::uint16_t crc = crcOf(h);
        h[at] = static_cast<char>(crc & 0xFF);
        h[at + 1] = static_cast<char>(crc >> 8);
    }
    return h;
}

inline std::string level3(const Fields& f, char os, const std::vector<Record>& records) {
    std::size_t crcAt;
    const std::string ext = chain(records, 4, crcAt);
    std::string h;
    // Level 3 starts with the width of its size fields, four bytes, which is also the width given
    // to chain().
    put16(h, 4);
    h += common(f, 3);
    put16(h, f.crc);
    h += os;
    // The 28 bytes before the chain are 2 + 19 + 2 + 1 and this four-byte total itself.
    put32(h, static_cast<std::uint32_t>(28 + ext.size()));
    h += ext;
    if (crcAt != std::string::npos) {
        const std::size_t at = 28 + crcAt;
        const std::uint16_t crc = crcOf(h);
        h[at] = static_cast<char>(crc & 0xFF);
        h[at + 1] = static_cast<char>(crc >> 8);
    }
    return h;
}

// Returns the bytes on their own, for building record payloads in place.
inline std::string u16(unsigned v) {
    std::string s;
    put16(s, v);
    return s;
}
inline std::string u32(std::uint32_t v) {
    std::string s;
    put32(s, v);
    return s;
}

// 2001-02-03 04:05:06 as an MS-DOS date/time.
constexpr std::uint32_t dosTime20010203 =
    ((21u << 9 | 2u << 5 | 3u) << 16) | (4u << 11 | 5u << 5 | 3u);

} // namespace kiri::test::lzh
