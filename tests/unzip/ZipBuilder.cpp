/*
 * Builds ZIP archives in memory, byte by byte, so that tests can have well-formed ones as well as
 * ones whose headers disagree with their data. buildZip appends a local block for each entry and
 * notes where it starts, then writes the central directory from those offsets, and last the end
 * records, which need the directory's place and size. Local and central headers get their packed
 * data, size and CRC from the same helpers, so an override in an entry shows in both.
 */
#include "ZipBuilder.h"

#include <stdexcept>
#include <zlib.h>

namespace kiri::test {

namespace {

// Low byte first, whatever the machine's own byte order. Higher bits are dropped without notice:
// 0x12345 is written as 45 23.
void put16(std::string& out, std::uint64_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
void put32(std::string& out, std::uint64_t value) {
    put16(out, value & 0xFFFF);
    put16(out, (value >> 16) & 0xFFFF);
}
void put64(std::string& out, std::uint64_t value) {
    put32(out, value & 0xFFFFFFFF);
    put32(out, value >> 32);
}

// Bytes given in the entry win and are used as they are, whatever the method says. Otherwise
// method 8 is deflated, and any other method stores the data unchanged.
std::string packedOf(const ZipEntry& entry) {
    if (entry.packed) {
        return *entry.packed;
    }
    return entry.method == 8 ? deflateRaw(entry.data) : entry.data;
}

// The declared size may differ from the data, so a test can announce 5 GiB without holding it.
std::uint64_t sizeOf(const ZipEntry& entry) {
    return entry.size.value_or(entry.data.size());
}
std::uint32_t crcFor(const ZipEntry& entry) {
    return entry.crc.value_or(crcOf(entry.data));
}

} // namespace

std::uint32_t crcOf(const std::string& data) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string deflateRaw(const std::string& data) {
    z_stream stream{};
    // Negative window bits give a raw deflate stream without zlib header and trailer, the form ZIP
    // members use.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    // deflateBound gives room enough for the single Z_FINISH call below to complete; the string is
    // then cut to the bytes really written.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string localBlock(const ZipEntry& entry) {
    std::string packed = packedOf(entry);
    std::string extra;
    if (entry.zip64) {
        // The ZIP64 field's length, 16, counts its two 8-byte values and not its own 4-byte head.
        // The unpacked size comes first here, the reverse of the 32-bit fields in the header.
        put16(extra, 0x0001);
        put16(extra, 16);
        put64(extra, sizeOf(entry));
        put64(extra, packed.size());
    }
    std::string out;
    put32(out, 0x04034b50);
    put16(out, entry.zip64 ? 45 : 20);
    put16(out, entry.flags);
    put16(out, entry.method);
    put16(out, entry.dosTime);
    put16(out, entry.dosDate);
    put32(out, crcFor(entry));
    // All ones send the reader to the ZIP64 field. Without zip64 a larger value loses its high
    // bits: 5 GiB would be written as 1 GiB.
    put32(out, entry.zip64 ? 0xFFFFFFFF : packed.size());
    put32(out, entry.zip64 ? 0xFFFFFFFF : sizeOf(entry));
    put16(out, entry.name.size());
    put16(out, extra.size());
    return out + entry.name + extra + packed;
}

std::string buildZip(const std::vector<ZipEntry>& entries, const ZipLayout& layout) {
    std::string out;
    std::vector<std::uint64_t> offsets;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        offsets.push_back(out.size());
        // An entry without a local block still gets a directory record, whose offset is where the
        // next block or the directory begins.
        if (i >= layout.noLocalBlock.size() || !layout.noLocalBlock[i]) {
            out += localBlock(entries[i]);
        }
        if (i < layout.offsets.size() && layout.offsets[i]) {
            offsets.back() = *layout.offsets[i];
        }
    }
    std::uint64_t directoryOffset = out.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& entry = entries[i];
        std::string packed = packedOf(entry);
        std::string name = entry.centralName.value_or(entry.name);
        std::string extra;
        if (entry.zip64) {
            // Three 8-byte values here, as the directory also carries the local block's offset.
            put16(extra, 0x0001);
            put16(extra, 24);
            put64(extra, sizeOf(entry));
            put64(extra, packed.size());
            put64(extra, offsets[i]);
        }
        put32(out, 0x02014b50);
        // The host goes in the high byte: host 3 gives 0x032D.
        put16(out, (entry.host << 8) | 45);
        put16(out, entry.zip64 ? 45 : 20);
        put16(out, entry.flags);
        put16(out, entry.method);
        put16(out, entry.dosTime);
        put16(out, entry.dosDate);
        put32(out, crcFor(entry));
        put32(out, entry.zip64 ? 0xFFFFFFFF : packed.size());
        put32(out, entry.zip64 ? 0xFFFFFFFF : sizeOf(entry));
        put16(out, name.size());
        put16(out, extra.size());
        put16(out, 0); // comment
        put16(out, 0); // disk
        put16(out, 0); // internal attributes
        put32(out, entry.externalAttributes);
        put32(out, entry.zip64 ? 0xFFFFFFFF : offsets[i]);
        out += name + extra;
    }
    // Taken before the end records are appended, which are not part of the directory.
    std::uint64_t directorySize = out.size() - directoryOffset;
    std::uint64_t count = layout.declaredEntries.value_or(entries.size());
    if (layout.zip64End) {
        std::uint64_t zip64EndOffset = out.size();
        put32(out, 0x06064b50);
        // Counts what follows this field: 2+2+4+4 and four times 8 bytes, 44 in all.
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, count);
        put64(out, count);
        put64(out, directorySize);
        put64(out, directoryOffset);
        // The locator leads back to the record just written, through the offset saved before it.
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, zip64EndOffset);
        put32(out, 1);
    }
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, layout.zip64End ? 0xFFFF : count);
    put16(out, layout.zip64End ? 0xFFFF : count);
    put32(out, layout.zip64End ? 0xFFFFFFFF : directorySize);
    put32(out, layout.zip64End ? 0xFFFFFFFF : directoryOffset);
    put16(out, 0);
    return out;
}

} // namespace kiri::test
