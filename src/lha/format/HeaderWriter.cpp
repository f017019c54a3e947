/*
 * Turns a Member into the raw bytes of its archive header. build() checks the method length and
 * the 4 GiB limits, joins path and link target into one text, encodes it and hands it to the
 * builder for the member's level. Each builder appends the fixed fields in order, and levels 1 and
 * 2 then hang extended records on through RecordChain. Sizes, checksum and CRC are patched in last
 * because they cover bytes appended earlier, so new fields must go in before those steps.
 */
#include "lha/format/HeaderWriter.h"

#include "lha/Error.h"
#include "lha/codec/Crc16.h"
#include "lha/format/DosTime.h"
#include "lha/format/LittleEndian.h"
#include "lha/format/NameCodec.h"

#include <optional>
#include <string>

namespace kiri::lha {

namespace {

// The first size that no longer fits a 32-bit field; 0xFFFFFFFF still does.
constexpr std::uint64_t fourGiB = std::uint64_t{1} << 32;

using Bytes = std::vector<std::uint8_t>;

struct SplitName {
    std::string directory; // raw bytes, "/" separators, no trailing "/"
    std::string name;      // raw bytes
};

// The member's name as UTF-8 text: a symbolic link is "link|target"; a
// directory has no name part.
std::string nameText(const Member& m) {
    std::string text = m.path;
    // Strips every trailing slash, so "dir//" becomes "dir" and "/" becomes empty. The link target
    // is added afterwards and keeps its own.
    while (!text.empty() && text.back() == '/') {
        text.pop_back();
    }
    if (m.type == MemberType::Symlink) {
        text += '|' + m.linkTarget;
    }
    return text;
}

// The code page of non-ASCII name bytes, for record 0x46: without it
// libarchive takes the bytes as the reader's locale and fails on Shift-JIS.
std::optional<std::uint32_t> codePageOf(const std::string& text, const std::string& raw) {
    if (NameCodec::isAscii(raw)) {
        return std::nullopt;
    }
    // encode() returns the text unchanged exactly when it stores UTF-8, so equality is enough to
    // tell the two encodings apart.
    return raw == text ? 65001u : 932u;
}

// "/" never occurs as the second byte of a code page 932 character, so the
// encoded bytes can be split at it directly.
SplitName split(const Member& m, const std::string& raw) {
    if (m.type == MemberType::Directory) {
        // A directory is all path: "a/b" goes whole into the directory part and the name stays
        // empty.
        return {raw, {}};
    }
    // The last slash counts even when it lies in a link's target: "a|b/c" splits into "a|b" and
    // "c".
    const auto slash = raw.rfind('/');
    if (slash == std::string::npos) {
        return {{}, raw};
    }
    return {raw.substr(0, slash), raw.substr(slash + 1)};
}

std::uint16_t fixedMode(const Member& m) {
    if (m.unixMode) {
        // A given mode is written as it is, file type bits included; the defaults below carry type
        // bits too.
        return *m.unixMode;
    }
    switch (m.type) {
    case MemberType::Directory:
        return 040755;
    case MemberType::Symlink:
        return 0120777;
    case MemberType::File:
        break;
    }
    return 0100644;
}

void append16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void append32(Bytes& b, std::uint32_t v) {
    append16(b, static_cast<std::uint16_t>(v));
    append16(b, static_cast<std::uint16_t>(v >> 16));
}

void append64(Bytes& b, std::uint64_t v) {
    append32(b, static_cast<std::uint32_t>(v));
    append32(b, static_cast<std::uint32_t>(v >> 32));
}

// Appends one extended header record: type, payload, and the next-size
// field, whose value is patched when the following record is added.
class RecordChain {
public:
    // Keeps a reference to the caller's buffer, which must outlive the chain and may only grow at
    // its end while records are being added.
    explicit RecordChain(Bytes& header) : header_(header) {}

    // The size field of the first record sits at the end of the base header.
    void start() {
        // Must run before add(): with sizeAt_ still 0, the first add() would overwrite header
        // bytes 0 and 1.
        sizeAt_ = header_.size();
        append16(header_, 0);
    }

    std::size_t add(std::uint8_t type, const Bytes& payload) {
        // Counts the type byte, the payload and the next-size field that follows it, so a 2-byte
        // mode makes 5. The largest payload is thus 65532 bytes.
        const std::size_t size = 1 + payload.size() + 2;
        if (size > 0xFFFF) {
            throw MemberError("extended header too large");
        }
        // The size goes into the field that ends the previous record, or the base header. The new
        // field at the end stays 0, which closes the chain unless another record follows.
        le::put16(header_.data() + sizeAt_, static_cast<std::uint16_t>(size));
        const std::size_t at = header_.size();
        header_.push_back(type);
        header_.insert(header_.end(), payload.begin(), payload.end());
        sizeAt_ = header_.size();
        append16(header_, 0);
        // Returns the offset of the payload, past the type byte. An offset stays good when the
        // vector reallocates, where a pointer would not.
        return at + 1;
    }

private:
    Bytes& header_;
    // Offset of the last next-size field, the one still holding 0.
    std::size_t sizeAt_ = 0;
};

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes directoryRecord(const std::string& directory) {
    Bytes out;
    // Separators become 0xFF, with one more at the end: "a/b" is stored as a, FF, b, FF. Neither
    // UTF-8 nor code page 932 uses 0xFF inside a character.
    for (const char c : directory) {
        out.push_back(c == '/' ? 0xFF : static_cast<std::uint8_t>(c));
    }
    out.push_back(0xFF);
    return out;
}

void addUnixRecords(RecordChain& chain, const Member& m) {
    Bytes mode;
    append16(mode, fixedMode(m));
    chain.add(0x50, mode);
    // The ids share one record, so it is written only when both are known. The gid comes first
    // here, whereas the level 0 area has the uid first.
    if (m.uid && m.gid) {
        Bytes ids;
        append16(ids, *m.gid);
        append16(ids, *m.uid);
        chain.add(0x51, ids);
    }
}

void addCodePageRecord(RecordChain& chain, std::optional<std::uint32_t> codePage) {
    if (codePage) {
        Bytes value;
        append32(value, *codePage);
        chain.add(0x46, value);
    }
}

std::uint32_t unixTime32(std::int64_t t) {
    // Times outside the unsigned 32-bit range are clamped to its ends instead of wrapping round.
    if (t < 0) {
        return 0;
    }
    return t > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<std::uint32_t>(t);
}

// Bytes 2-20, shared by every level.
void appendCommon(Bytes& h, const Member& m, std::uint32_t packed, std::uint32_t time,
                  std::uint8_t attribute, std::uint8_t level) {
    // The method must be 5 bytes, as build() checks: that puts the packed size at offset 7, where
    // buildLevel1 patches it. Sizes are cut to 32 bits here.
    h.insert(h.end(), m.method.begin(), m.method.end());
    append32(h, packed);
    append32(h, static_cast<std::uint32_t>(m.originalSize));
    append32(h, time);
    h.push_back(attribute);
    h.push_back(level);
}

std::uint8_t dosAttribute(const Member& m) {
    return m.type == MemberType::Directory ? 0x10 : 0x20;
}

void setChecksum(Bytes& h, std::size_t baseSize) {
    unsigned sum = 0;
    // Sums the bytes after the size and checksum bytes, modulo 256. Any later change to the base
    // header would make the result stale.
    for (std::size_t i = 2; i < baseSize; ++i) {
        sum += h[i];
    }
    h[1] = static_cast<std::uint8_t>(sum);
}

void setHeaderCrc(Bytes& h, std::size_t crcAt) {
    // The CRC covers the whole header with its own two bytes taken as zero, so every other byte
    // must be final by now.
    h[crcAt] = 0;
    h[crcAt + 1] = 0;
    le::put16(h.data() + crcAt, Crc16::of(h.data(), h.size()));
}

Bytes buildLevel0(const Member& m, const std::string& raw) {
    std::string path = raw;
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    if (m.type == MemberType::Directory && !path.empty()) {
        path += '\\';
    }
    constexpr std::size_t areaSize = 12;
    // The size byte holds the header length less 2, here 34 plus the path, so 221 bytes is the
    // longest path: 34 + 221 = 255.
    if (24 + path.size() + areaSize - 2 > 0xFF) {
        throw MemberError("name too long for header level 0 (" + std::to_string(path.size()) +
                          " bytes; use level 1 or 2)");
    }
    Bytes h{0, 0};
    appendCommon(h, m, static_cast<std::uint32_t>(m.compressedSize), unixToDosTime(m.mtime),
                 dosAttribute(m), 0);
    h.push_back(static_cast<std::uint8_t>(path.size()));
    h.insert(h.end(), path.begin(), path.end());
    append16(h, m.crc);
    h.push_back('U');
    h.push_back(0);
    append32(h, unixTime32(m.mtime));
    append16(h, fixedMode(m));
    append16(h, m.uid.value_or(0));
    append16(h, m.gid.value_or(0));
    // The size byte does not count itself or the checksum byte.
    h[0] = static_cast<std::uint8_t>(h.size() - 2);
    setChecksum(h, h.size());
    return h;
}

Bytes buildLevel1(const Member& m, const std::string& raw, std::optional<std::uint32_t> codePage) {
    const SplitName parts = split(m, raw);
    // The one-byte header size holds names up to 230 bytes; longer ones go
    // into record 0x01 with an empty name field.
    const bool longName = parts.name.size() > 230;
    const std::string field = longName ? std::string() : parts.name;
    Bytes h{0, 0};
    // libarchive refuses level-1 headers whose byte 19 is not 0x20, so
    // directories carry 0x20 here too, as the Unix writers do.
    appendCommon(h, m, 0, unixToDosTime(m.mtime), 0x20, 1);
    h.push_back(static_cast<std::uint8_t>(field.size()));
    h.insert(h.end(), field.begin(), field.end());
    append16(h, m.crc);
    h.push_back('U');
    // The 2 added stand for the next-size field that start() appends below. A 3-byte name gives a
    // base of 30 bytes and a size byte of 28; a 230-byte name gives 257 and 255.
    const std::size_t baseSize = h.size() + 2;
    h[0] = static_cast<std::uint8_t>(baseSize - 2);
    RecordChain chain(h);
    chain.start();
    // Reserves a zero CRC to be filled in last; records added later leave its offset unchanged.
    const std::size_t crcAt = chain.add(0x00, Bytes{0, 0});
    if (longName) {
        chain.add(0x01, bytesOf(parts.name));
    }
    if (!parts.directory.empty()) {
        chain.add(0x02, directoryRecord(parts.directory));
    }
    addUnixRecords(chain, m);
    addCodePageRecord(chain, codePage);
    Bytes time;
    append32(time, unixTime32(m.mtime));
    chain.add(0x54, time);
    // The size field counts the extended headers as data.
    const std::uint64_t skip = m.compressedSize + (h.size() - baseSize);
    if (skip >= fourGiB) {
        throw MemberError("members of 4 GiB or more need header level 2");
    }
    // The order matters: the packed size lies in the range that the checksum sums, and the
    // checksum byte lies in the range of the CRC. The CRC record itself is outside the base
    // header, so filling it leaves the checksum valid.
    le::put32(h.data() + 7, static_cast<std::uint32_t>(skip));
    setChecksum(h, baseSize);
    setHeaderCrc(h, crcAt);
    return h;
}

Bytes buildLevel2(const Member& m, const std::string& raw, std::optional<std::uint32_t> codePage) {
    const SplitName parts = split(m, raw);
    Bytes h{0, 0};
    appendCommon(h, m, static_cast<std::uint32_t>(m.compressedSize), unixTime32(m.mtime), 0x20, 2);
    append16(h, m.crc);
    h.push_back('U');
    RecordChain chain(h);
    chain.start();
    const std::size_t crcAt = chain.add(0x00, Bytes{0, 0});
    chain.add(0x01, bytesOf(parts.name));
    if (!parts.directory.empty()) {
        chain.add(0x02, directoryRecord(parts.directory));
    }
    // The 32-bit fields above hold only the low halves of such sizes. Both full sizes are stored
    // even if just one of them is large.
    if (m.compressedSize >= fourGiB || m.originalSize >= fourGiB) {
        Bytes sizes;
        append64(sizes, m.compressedSize);
        append64(sizes, m.originalSize);
        chain.add(0x42, sizes);
    }
    addUnixRecords(chain, m);
    addCodePageRecord(chain, codePage);
    // A size whose low byte is 0 would read as the end-of-archive marker.
    if ((h.size() & 0xFF) == 0) {
        h.push_back(0);
    }
    if (h.size() > 0xFFFF) {
        throw MemberError("header too large");
    }
    // The two-byte total includes the padding byte, and the CRC covers both, so it comes last.
    le::put16(h.data(), static_cast<std::uint16_t>(h.size()));
    setHeaderCrc(h, crcAt);
    return h;
}

} // namespace

std::vector<std::uint8_t> HeaderWriter::build(const Member& member) {
    if (member.method.size() != 5) {
        throw MemberError("bad method " + member.method);
    }
    // Level 1 checks again after adding its extended headers: a packed size just under 4 GiB
    // passes here but can still fail there.
    if (member.level < 2 && (member.originalSize >= fourGiB || member.compressedSize >= fourGiB)) {
        throw MemberError("members of 4 GiB or more need header level 2");
    }
    const std::string text = nameText(member);
    const std::string raw = NameCodec::encode(text);
    switch (member.level) {
    case 0:
        return buildLevel0(member, raw);
    case 1:
        return buildLevel1(member, raw, codePageOf(text, raw));
    case 2:
        return buildLevel2(member, raw, codePageOf(text, raw));
    default:
        throw MemberError("cannot write header level " + std::to_string(member.level));
    }
}

} // namespace kiri::lha
