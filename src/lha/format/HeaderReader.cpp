// Member headers of levels 0 to 3.
//
// Every level shares the first 21 bytes:
//
//   0      2       7        11       15     19    20
//   +--+--+-------+--------+--------+------+-----+
//   |  |  | -lh5- | packed | orig.  | time | att | level ...
//   +--+--+-------+--------+--------+------+-----+
//
// Levels 0 and 1 begin with a one-byte size H and a checksum of the H bytes
// after them; level 1 follows its base header with a chain of extended
// headers, whose length the "packed" field includes. Level 2 begins with a
// 16-bit total size and level 3 with the word size 4 and a 32-bit total at
// offset 24; both keep name, directory and Unix data in extended headers
// only, and may protect the whole header with a CRC record.
//
// Nothing here trusts a size field: every size is checked against the
// bytes read and the level's limit before it is used, and the extended
// header chain must advance and stay inside the header.
#include "lha/format/HeaderReader.h"

#include "lha/codec/Crc16.h"
#include "lha/format/DosTime.h"
#include "lha/format/LittleEndian.h"
#include "lha/format/NameCodec.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace kiri::lha {

namespace {

constexpr std::size_t commonSize = 21;
constexpr std::int64_t fileTimeEpoch = 116444736000000000LL; // 1970 in 100 ns since 1601

// What the header said, before it becomes a Member.
struct Fields {
    int level = 0;
    std::string method;
    std::uint64_t packedField = 0;
    std::uint64_t originalField = 0;
    std::uint32_t timeField = 0;
    std::uint8_t attributeField = 0x20;
    char osId = 0;
    std::uint16_t crc = 0;
    bool hasCrc = true;

    std::string nameField;                // level 0/1 name field (separators "\" or "/")
    std::optional<std::string> name;      // 0x01
    std::optional<std::string> directory; // 0x02, 0xFF separators
    std::string comment;
    std::optional<std::uint16_t> dosAttributes;
    std::optional<std::int64_t> unixTime;  // 0x54 or the level-0 area
    std::optional<std::int64_t> writeTime; // 0x41
    std::optional<std::int64_t> createTime, accessTime;
    std::optional<std::uint64_t> packed64, original64;
    std::optional<std::uint32_t> codePage;
    std::optional<std::uint16_t> mode, uid, gid;
    std::string userName, groupName;

    char areaKind = 0; // level 0: 'U' or 'K' extension area

    std::optional<std::size_t> headerCrcAt; // offset of the CRC record's value
    std::uint16_t headerCrc = 0;
};

HeaderReader::Result failure(std::string problem) {
    return {std::nullopt, std::move(problem)};
}

bool readExactly(RandomAccess& in, std::uint64_t offset, std::vector<std::uint8_t>& buffer,
                 std::size_t size) {
    const std::size_t start = buffer.size();
    buffer.resize(start + size);
    return in.readAt(offset + start, buffer.data() + start, size) == size;
}

std::optional<std::int64_t> fromFileTime(std::uint64_t value) {
    if (value < static_cast<std::uint64_t>(fileTimeEpoch)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>((value - static_cast<std::uint64_t>(fileTimeEpoch)) /
                                     10000000u);
}

void applyRecord(std::uint8_t type, const std::uint8_t* data, std::size_t size,
                 std::size_t dataOffset, Fields& f) {
    const auto text = [&] { return std::string(reinterpret_cast<const char*>(data), size); };
    switch (type) {
    case 0x00:
        if (size >= 2) {
            f.headerCrcAt = dataOffset;
            f.headerCrc = le::u16(data);
        }
        break;
    case 0x01:
        f.name = text();
        break;
    case 0x02:
        f.directory = text();
        break;
    case 0x3F:
        f.comment = text();
        break;
    case 0x40:
        if (size >= 2) {
            f.dosAttributes = le::u16(data);
        }
        break;
    case 0x41:
        if (size >= 24) {
            f.createTime = fromFileTime(le::u64(data));
            f.writeTime = fromFileTime(le::u64(data + 8));
            f.accessTime = fromFileTime(le::u64(data + 16));
        }
        break;
    case 0x42:
        if (size >= 16) {
            f.packed64 = le::u64(data);
            f.original64 = le::u64(data + 8);
        }
        break;
    case 0x46:
        if (size >= 4) {
            f.codePage = le::u32(data);
        }
        break;
    case 0x50:
        if (size >= 2) {
            f.mode = le::u16(data);
        }
        break;
    case 0x51:
        if (size >= 4) {
            f.gid = le::u16(data);
            f.uid = le::u16(data + 2);
        }
        break;
    case 0x52:
        f.groupName = text();
        break;
    case 0x53:
        f.userName = text();
        break;
    case 0x54:
        if (size >= 4) {
            f.unixTime = le::u32(data);
        }
        break;
    default:
        break; // unknown records are skipped by their size
    }
}

// Walks the chain of extended headers in buffer[start, end), the first of
// size `first`, each record ending in a next-size field of `width` bytes.
// Returns where the chain ends, or a problem.
std::optional<std::size_t> walkRecords(const std::vector<std::uint8_t>& buffer, std::size_t start,
                                       std::size_t end, std::uint64_t first, int width, Fields& f,
                                       std::string& problem) {
    std::size_t pos = start;
    std::uint64_t size = first;
    while (size != 0) {
        if (size < static_cast<std::uint64_t>(width) + 1) {
            problem = "extended header too small (" + std::to_string(size) + " bytes)";
            return std::nullopt;
        }
        if (size > end - pos) {
            problem = "extended header runs past the end of the header";
            return std::nullopt;
        }
        const std::uint8_t* record = buffer.data() + pos;
        const auto payload = static_cast<std::size_t>(size) - 1 - static_cast<std::size_t>(width);
        applyRecord(record[0], record + 1, payload, pos + 1, f);
        const std::uint8_t* next = record + size - width;
        pos += static_cast<std::size_t>(size);
        size = width == 2 ? le::u16(next) : le::u32(next);
    }
    return pos;
}

bool checksumMatches(const std::vector<std::uint8_t>& header, std::size_t h) {
    unsigned sum = 0;
    for (std::size_t i = 2; i < h + 2; ++i) {
        sum += header[i];
    }
    return static_cast<std::uint8_t>(sum) == header[1];
}

// The CRC is taken over the header with its own two bytes as zeros.
bool headerCrcMatches(const std::vector<std::uint8_t>& header, const Fields& f) {
    if (!f.headerCrcAt) {
        return true;
    }
    const std::size_t at = *f.headerCrcAt;
    constexpr std::uint8_t zeros[2] = {0, 0};
    Crc16 crc;
    crc.update(header.data(), at);
    crc.update(zeros, 2);
    crc.update(header.data() + at + 2, header.size() - at - 2);
    return crc.value() == f.headerCrc;
}

void readCommon(const std::vector<std::uint8_t>& h, Fields& f) {
    f.method.assign(reinterpret_cast<const char*>(h.data() + 2), 5);
    for (char& c : f.method) {
        if (static_cast<std::uint8_t>(c) < 0x20 || static_cast<std::uint8_t>(c) >= 0x7F) {
            c = '?';
        }
    }
    f.packedField = le::u32(h.data() + 7);
    f.originalField = le::u32(h.data() + 11);
    f.timeField = le::u32(h.data() + 15);
    f.attributeField = h[19];
    f.level = h[20];
}

// The name field of levels 0 and 1; MorphOS keeps a file comment after a NUL.
void readNameField(const std::vector<std::uint8_t>& h, std::size_t length, Fields& f) {
    std::string field(reinterpret_cast<const char*>(h.data() + 22), length);
    const auto nul = field.find('\0');
    if (nul != std::string::npos) {
        f.comment = field.substr(nul + 1);
        field.resize(nul);
    }
    f.nameField = std::move(field);
}

// The level-0 extension area after the CRC: 'U' (Unix) or 'K' (OS-9/68k)
// carry a Unix time and mode/uid/gid in their last six bytes.
void readLevel0Area(const std::uint8_t* area, std::size_t size, Fields& f) {
    if (size == 0 || f.method.compare(0, 3, "-pm") == 0) {
        return; // PMarc keeps a comment there
    }
    const char kind = static_cast<char>(area[0]);
    if ((kind == 'U' && size >= 12) || (kind == 'K' && size >= 16)) {
        f.areaKind = kind;
        f.unixTime = le::u32(area + 2);
        const std::uint8_t* tail = area + size - 6;
        f.mode = le::u16(tail);
        f.uid = le::u16(tail + 2);
        f.gid = le::u16(tail + 4);
    }
}

struct Parsed {
    Fields fields;
    std::uint64_t headerSize = 0;
    std::uint64_t extendedSize = 0; // level 1: bytes of extended headers
};

// What levels 0 and 1 share: the header of h[0] + 2 bytes under its
// checksum, the common fields and the name, which leaves at least
// `minimum` − 22 bytes after it. Returns the name's length.
std::optional<std::size_t> parseBaseHeader(RandomAccess& in, std::uint64_t offset,
                                           std::vector<std::uint8_t>& h, std::size_t minimum,
                                           Fields& f, std::string& problem) {
    const std::size_t total = static_cast<std::size_t>(h[0]) + 2;
    if (total < minimum) {
        problem = "header size too small";
        return std::nullopt;
    }
    if (!readExactly(in, offset, h, total - h.size())) {
        problem = "header truncated";
        return std::nullopt;
    }
    if (!checksumMatches(h, h[0])) {
        problem = "bad header checksum";
        return std::nullopt;
    }
    readCommon(h, f);
    const std::size_t n = h[21];
    if (minimum + n > total) {
        problem = "name runs past the end of the header";
        return std::nullopt;
    }
    readNameField(h, n, f);
    return n;
}

std::optional<Parsed> parseLevel0(RandomAccess& in, std::uint64_t offset,
                                  std::vector<std::uint8_t>& h, std::string& problem) {
    Parsed p;
    Fields& f = p.fields;
    const std::size_t total = static_cast<std::size_t>(h[0]) + 2;
    const std::optional<std::size_t> name = parseBaseHeader(in, offset, h, 22, f, problem);
    if (!name) {
        return std::nullopt;
    }
    const std::size_t n = *name;
    f.hasCrc = total >= 24 + n;
    if (f.hasCrc) {
        f.crc = le::u16(h.data() + 22 + n);
        readLevel0Area(h.data() + 24 + n, total - 24 - n, f);
    }
    p.headerSize = total;
    return p;
}

std::optional<Parsed> parseLevel1(RandomAccess& in, std::uint64_t offset,
                                  std::vector<std::uint8_t>& h, std::string& problem) {
    Parsed p;
    Fields& f = p.fields;
    const std::size_t base = static_cast<std::size_t>(h[0]) + 2;
    const std::optional<std::size_t> name = parseBaseHeader(in, offset, h, 27, f, problem);
    if (!name) {
        return std::nullopt;
    }
    const std::size_t n = *name;
    f.crc = le::u16(h.data() + 22 + n);
    f.osId = static_cast<char>(h[24 + n]);
    // Read the extended headers record by record, each announced by the
    // size field at the end of the one before.
    std::uint64_t next = le::u16(h.data() + base - 2);
    while (next != 0) {
        if (next < 3) {
            problem = "extended header too small (" + std::to_string(next) + " bytes)";
            return std::nullopt;
        }
        if (h.size() + next > HeaderReader::maxHeaderSize) {
            problem = "extended headers too large";
            return std::nullopt;
        }
        if (!readExactly(in, offset, h, static_cast<std::size_t>(next))) {
            problem = "header truncated";
            return std::nullopt;
        }
        next = le::u16(h.data() + h.size() - 2);
    }
    const auto end = walkRecords(h, base, h.size(), le::u16(h.data() + base - 2), 2, f, problem);
    if (!end) {
        return std::nullopt;
    }
    if (!headerCrcMatches(h, f)) {
        problem = "bad header CRC";
        return std::nullopt;
    }
    p.headerSize = h.size();
    p.extendedSize = h.size() - base;
    return p;
}

std::optional<Parsed> parseLevel2(RandomAccess& in, std::uint64_t offset,
                                  std::vector<std::uint8_t>& h, std::string& problem) {
    Parsed p;
    Fields& f = p.fields;
    std::size_t total = le::u16(h.data());
    if (h.size() < 24 && !readExactly(in, offset, h, 24 - h.size())) {
        problem = "header truncated";
        return std::nullopt;
    }
    // OS-9/68k leaves the size field itself out of the total.
    if (h[23] == 'K') {
        total += 2;
    }
    if (total < 26) {
        problem = "header size too small";
        return std::nullopt;
    }
    if (h.size() < total && !readExactly(in, offset, h, total - h.size())) {
        problem = "header truncated";
        return std::nullopt;
    }
    readCommon(h, f);
    f.crc = le::u16(h.data() + 21);
    f.osId = static_cast<char>(h[23]);
    if (!walkRecords(h, 26, total, le::u16(h.data() + 24), 2, f, problem)) {
        return std::nullopt;
    }
    if (!headerCrcMatches(h, f)) {
        problem = "bad header CRC";
        return std::nullopt;
    }
    p.headerSize = total;
    return p;
}

std::optional<Parsed> parseLevel3(RandomAccess& in, std::uint64_t offset,
                                  std::vector<std::uint8_t>& h, std::string& problem) {
    Parsed p;
    Fields& f = p.fields;
    if (le::u16(h.data()) != 4) {
        problem = "level-3 word size is not 4";
        return std::nullopt;
    }
    if (h.size() < 32 && !readExactly(in, offset, h, 32 - h.size())) {
        problem = "header truncated";
        return std::nullopt;
    }
    const std::uint64_t total = le::u32(h.data() + 24);
    if (total < 32) {
        problem = "header size too small";
        return std::nullopt;
    }
    if (total > HeaderReader::maxLevel3HeaderSize) {
        problem = "header size too large (" + std::to_string(total) + " bytes)";
        return std::nullopt;
    }
    if (!readExactly(in, offset, h, static_cast<std::size_t>(total) - h.size())) {
        problem = "header truncated";
        return std::nullopt;
    }
    readCommon(h, f);
    f.crc = le::u16(h.data() + 21);
    f.osId = static_cast<char>(h[23]);
    if (!walkRecords(h, 32, h.size(), le::u32(h.data() + 28), 4, f, problem)) {
        return std::nullopt;
    }
    if (!headerCrcMatches(h, f)) {
        problem = "bad header CRC";
        return std::nullopt;
    }
    p.headerSize = total;
    return p;
}

// OS-9 permission bits: owner rwx in bits 0-2, public rwx in bits 3-5,
// directory in bit 7. The public bits go to group and others.
std::uint16_t os9ToUnixMode(std::uint16_t bits) {
    std::uint16_t mode = (bits & 0x80) ? 0040000 : 0100000;
    const auto rwx = [](unsigned b) {
        return static_cast<std::uint16_t>(((b & 1) ? 4 : 0) | ((b & 2) ? 2 : 0) |
                                          ((b & 4) ? 1 : 0));
    };
    const std::uint16_t owner = rwx(bits & 7), world = rwx((bits >> 3) & 7);
    mode |= static_cast<std::uint16_t>((owner << 6) | (world << 3) | world);
    return mode;
}

bool isControl(std::string_view text, std::size_t i, std::size_t& length) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    length = 1;
    if (b < 0x20 || b == 0x7F) {
        return true;
    }
    // C1 controls U+0080..U+009F are C2 80..C2 9F in UTF-8.
    if (b == 0xC2 && i + 1 < text.size()) {
        const auto c = static_cast<std::uint8_t>(text[i + 1]);
        if (c >= 0x80 && c <= 0x9F) {
            length = 2;
            return true;
        }
    }
    return false;
}

bool holdsControls(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t length = 1;
        if (isControl(text, i, length)) {
            return true;
        }
    }
    return false;
}

std::string replaceControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        if (isControl(text, i, length)) {
            out += '_';
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

// Turns "\" (and "/") into "/" in raw name bytes without touching the
// second byte of a double-byte character.
std::string rawSeparatorsToSlash(std::string_view bytes, bool doubleByte) {
    std::string out(bytes);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(out[i]);
        if (doubleByte && NameCodec::isCp932LeadByte(b)) {
            ++i;
        } else if (b == '\\') {
            out[i] = '/';
        }
    }
    return out;
}

// Position of the first `c` in raw bytes, skipping double-byte characters.
std::size_t rawFind(std::string_view bytes, char c, bool doubleByte) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (doubleByte && NameCodec::isCp932LeadByte(b)) {
            ++i;
        } else if (bytes[i] == c) {
            return i;
        }
    }
    return std::string_view::npos;
}

// "a//b" -> "a/b"; a leading "/" stays so that an absolute name shows.
std::string collapseSlashes(std::string_view path) {
    std::string out;
    for (const char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') {
            continue;
        }
        out += c;
    }
    return out;
}

void buildNames(const Fields& f, Member& m) {
    // Directory components from 0x02 (0xFF separators, which no multi-byte
    // charset we read uses as a trail byte).
    std::vector<std::string_view> dirParts;
    bool absolute = false;
    if (f.directory) {
        const std::string_view directory = *f.directory;
        std::size_t partStart = 0;
        for (std::size_t i = 0; i <= directory.size(); ++i) {
            if (i == directory.size() || static_cast<std::uint8_t>(directory[i]) == 0xFF) {
                if (i > partStart) {
                    dirParts.push_back(directory.substr(partStart, i - partStart));
                } else if (i == 0) {
                    absolute = true;
                }
                partStart = i + 1;
            }
        }
    }
    const bool fromNameField = !f.name.has_value();
    const std::string& rawName = fromNameField ? f.nameField : *f.name;

    std::string rawAll;
    for (const std::string_view part : dirParts) {
        rawAll += part;
        rawAll += '/';
    }
    rawAll += rawName;
    const NameCharset charset = NameCodec::detect(rawAll, f.osId, f.codePage);
    const bool doubleByte = charset == NameCharset::Cp932;

    std::string decoded = absolute ? "/" : "";
    for (const std::string_view part : dirParts) {
        std::string text = NameCodec::decode(part, charset, f.codePage);
        for (char& c : text) {
            if (c == '/') {
                c = '_';
            }
        }
        decoded += text;
        decoded += '/';
    }
    std::string name = NameCodec::decode(rawName, charset, f.codePage);
    for (char& c : name) {
        if (c == '\\' && (fromNameField || f.osId != 'U')) {
            c = '/';
        } else if (c == '/' && !fromNameField) {
            c = '_'; // a separator is not allowed inside a name record
        }
    }
    decoded += name;
    if (decoded.find("//") != std::string::npos) {
        decoded = collapseSlashes(decoded);
    }

    std::string raw = absolute ? "/" : "";
    raw += fromNameField ? rawSeparatorsToSlash(rawAll, doubleByte) : rawAll;
    if (raw.find("//") != std::string::npos) {
        raw = collapseSlashes(raw);
    }

    const bool symlinkMode = m.unixMode && (*m.unixMode & 0170000) == 0120000;
    if (f.method == "-lhd-" && symlinkMode) {
        const auto bar = decoded.find('|');
        if (bar != std::string::npos) {
            m.type = MemberType::Symlink;
            m.linkTarget = decoded.substr(bar + 1);
            decoded.resize(bar);
            const auto rawBar = rawFind(raw, '|', doubleByte);
            if (rawBar != std::string::npos) {
                raw.resize(rawBar);
            }
        }
    }
    const bool endsInSeparator = !decoded.empty() && decoded.back() == '/';
    if (m.type != MemberType::Symlink) {
        if (f.method == "-lhd-" || (m.originalSize == 0 && endsInSeparator) ||
            (f.osId == 'A' && f.method == "-lh0-" && m.originalSize == 0 && name.empty() &&
             !dirParts.empty())) {
            m.type = MemberType::Directory;
        }
    }
    if (m.type == MemberType::Directory) {
        if (!decoded.empty() && decoded.back() != '/') {
            decoded += '/';
        }
        if (!raw.empty() && raw.back() != '/') {
            raw += '/';
        }
    } else {
        while (!decoded.empty() && decoded.back() == '/' && decoded.size() > 1) {
            decoded.pop_back();
        }
    }
    m.path = holdsControls(decoded) ? replaceControls(decoded) : std::move(decoded);
    m.rawPath = std::move(raw);
}

constexpr std::string_view packedSizeProblem =
    "extended headers larger than the member's size field";

// The member's data size; none when the level-1 size field, which counts the
// extended headers as data, is smaller than they are.
std::optional<std::uint64_t> packedSize(const Parsed& p) {
    const Fields& f = p.fields;
    std::uint64_t packed = f.packed64.value_or(f.packedField);
    if (f.level == 1) {
        if (packed < p.extendedSize) {
            return std::nullopt;
        }
        packed -= p.extendedSize;
    }
    return packed;
}

HeaderReader::Result finish(const Parsed& p, std::uint64_t offset) {
    const Fields& f = p.fields;
    Member m;
    m.headerOffset = offset;
    m.headerSize = p.headerSize;
    m.dataOffset = offset + p.headerSize;
    m.level = f.level;
    m.method = f.method;
    // LHARK marks its own "-lh7-" variant only by OS byte 0x20 in level 1.
    if (f.level == 1 && f.osId == ' ' && f.method == "-lh7-") {
        m.method = "-lk7-";
    }
    m.osId = f.osId;
    m.crc = f.crc;
    m.hasCrc = f.hasCrc;
    m.comment = f.comment;
    m.userName = f.userName;
    m.groupName = f.groupName;

    const std::optional<std::uint64_t> packed = packedSize(p);
    if (!packed) {
        return failure(std::string(packedSizeProblem));
    }
    m.compressedSize = *packed;
    m.originalSize = f.original64.value_or(f.originalField);

    if (f.level <= 1) {
        m.mtime = dosTimeToUnix(f.timeField);
        m.dosAttributes = f.attributeField;
    } else {
        m.mtime = f.timeField;
        m.dosAttributes = 0x20;
    }
    if (f.unixTime) {
        m.mtime = *f.unixTime;
    }
    if (f.writeTime) {
        m.mtime = *f.writeTime;
    }
    m.createTime = f.createTime;
    m.accessTime = f.accessTime;
    if (f.dosAttributes) {
        m.dosAttributes = static_cast<std::uint8_t>(*f.dosAttributes);
    }
    if (f.mode) {
        const bool os9 = f.osId == 'K' || f.osId == '9' || f.areaKind == 'K';
        m.unixMode = os9 ? os9ToUnixMode(*f.mode) : *f.mode;
    }
    m.uid = f.uid;
    m.gid = f.gid;
    buildNames(f, m);
    if (m.type != MemberType::File) {
        m.compressedSize = 0;
        m.originalSize = 0;
    }
    return {std::move(m), {}};
}

} // namespace

bool HeaderReader::hasHeaderPattern(const std::uint8_t* p) {
    if (p[2] != '-' || p[6] != '-' || p[20] > 3) {
        return false;
    }
    if ((p[3] == 'l' && (p[4] == 'h' || p[4] == 'z'))) {
        return true;
    }
    // The PMarc self-extractor carries the text "-pms-", which is no method.
    return p[3] == 'p' && p[4] == 'm' && p[5] != 's';
}

namespace {

// The header at `offset` parsed by its level, or the problem that stops it.
std::optional<Parsed> parseHeader(RandomAccess& in, std::uint64_t offset, std::string& problem) {
    // One buffer per thread, kept between headers: a walk reads many.
    thread_local std::vector<std::uint8_t> h;
    if (h.capacity() > HeaderReader::maxHeaderSize) {
        h = std::vector<std::uint8_t>(); // a large level-3 header is not kept
    }
    h.clear();
    if (!readExactly(in, offset, h, commonSize + 1)) {
        problem = "header truncated";
        return std::nullopt;
    }
    if (h[2] != '-' || h[6] != '-') {
        problem = "no member header (method field is not -xxx-)";
        return std::nullopt;
    }
    switch (h[20]) {
    case 0:
        return parseLevel0(in, offset, h, problem);
    case 1:
        return parseLevel1(in, offset, h, problem);
    case 2:
        return parseLevel2(in, offset, h, problem);
    case 3:
        return parseLevel3(in, offset, h, problem);
    default:
        problem = "unknown header level " + std::to_string(h[20]);
        return std::nullopt;
    }
}

} // namespace

HeaderReader::Result HeaderReader::read(RandomAccess& in, std::uint64_t offset) {
    std::string problem;
    const std::optional<Parsed> parsed = parseHeader(in, offset, problem);
    if (!parsed) {
        return failure(problem);
    }
    return finish(*parsed, offset);
}

HeaderReader::ExtentResult HeaderReader::readExtent(RandomAccess& in, std::uint64_t offset) {
    std::string problem;
    const std::optional<Parsed> parsed = parseHeader(in, offset, problem);
    if (!parsed) {
        return {std::nullopt, std::move(problem)};
    }
    const std::optional<std::uint64_t> packed = packedSize(*parsed);
    if (!packed) {
        return {std::nullopt, std::string(packedSizeProblem)};
    }
    const Fields& f = parsed->fields;
    Extent extent{offset + parsed->headerSize, *packed, f.original64.value_or(f.originalField)};
    if (f.method == "-lhd-") {
        // A directory or a link: no data, whatever the size fields say.
        extent.compressedSize = extent.originalSize = 0;
    } else if (extent.originalSize == 0 && extent.compressedSize != 0) {
        // An empty member whose name may make it a directory: only the
        // decoded name tells whether its data size counts.
        const Result whole = finish(*parsed, offset);
        if (!whole.member) {
            return {std::nullopt, whole.problem};
        }
        extent.compressedSize = whole.member->compressedSize;
    }
    return {extent, {}};
}

namespace {

// The 64-bit sizes (0x42) a chain of extended headers in h[start, end)
// carries, read as walkRecords() reads the chain; false where the chain
// does not hold together.
bool guessRecordSizes(const std::vector<std::uint8_t>& h, std::size_t start, std::size_t end,
                      std::uint64_t first, int width, std::optional<std::uint64_t>& packed64,
                      std::optional<std::uint64_t>& original64) {
    std::size_t pos = start;
    std::uint64_t size = first;
    while (size != 0) {
        if (size < static_cast<std::uint64_t>(width) + 1 || size > end - pos) {
            return false;
        }
        const std::uint8_t* record = h.data() + pos;
        if (record[0] == 0x42 && size - 1 - static_cast<std::uint64_t>(width) >= 16) {
            packed64 = le::u64(record + 1);
            original64 = le::u64(record + 9);
        }
        const std::uint8_t* next = record + size - width;
        pos += static_cast<std::size_t>(size);
        size = width == 2 ? le::u16(next) : le::u32(next);
    }
    return true;
}

} // namespace

std::optional<HeaderReader::Extent> HeaderReader::guessExtent(RandomAccess& in,
                                                              std::uint64_t offset) {
    thread_local std::vector<std::uint8_t> h;
    h.clear();
    const auto readTo = [&](std::uint64_t size) {
        if (size > maxHeaderSize) {
            return false; // a large level-3 header: left to readExtent()
        }
        const std::size_t start = h.size();
        if (size <= start) {
            return true;
        }
        h.resize(static_cast<std::size_t>(size));
        return in.readAt(offset + start, h.data() + start, h.size() - start) == h.size() - start;
    };
    if (!readTo(commonSize + 1) || h[2] != '-' || h[6] != '-') {
        return std::nullopt;
    }
    std::optional<std::uint64_t> packed64, original64;
    std::uint64_t headerSize = 0;
    std::uint64_t extended = 0;
    switch (h[20]) {
    case 0:
        headerSize = static_cast<std::uint64_t>(h[0]) + 2;
        break;
    case 1: {
        const std::size_t base = static_cast<std::size_t>(h[0]) + 2;
        if (base < 27 || !readTo(base)) {
            return std::nullopt;
        }
        for (std::uint64_t next = le::u16(h.data() + base - 2); next != 0;
             next = le::u16(h.data() + h.size() - 2)) {
            if (next < 3 || !readTo(h.size() + next)) {
                return std::nullopt;
            }
        }
        if (!guessRecordSizes(h, base, h.size(), le::u16(h.data() + base - 2), 2, packed64,
                              original64)) {
            return std::nullopt;
        }
        headerSize = h.size();
        extended = h.size() - base;
        break;
    }
    case 2: {
        if (!readTo(24)) {
            return std::nullopt;
        }
        const std::size_t total = le::u16(h.data()) + (h[23] == 'K' ? 2u : 0u);
        if (total < 26 || !readTo(total) ||
            !guessRecordSizes(h, 26, total, le::u16(h.data() + 24), 2, packed64, original64)) {
            return std::nullopt;
        }
        headerSize = total;
        break;
    }
    case 3: {
        if (le::u16(h.data()) != 4 || !readTo(32)) {
            return std::nullopt;
        }
        const std::uint64_t total = le::u32(h.data() + 24);
        if (total < 32 || !readTo(total) ||
            !guessRecordSizes(h, 32, h.size(), le::u32(h.data() + 28), 4, packed64, original64)) {
            return std::nullopt;
        }
        headerSize = total;
        break;
    }
    default:
        return std::nullopt;
    }
    std::uint64_t packed = packed64.value_or(le::u32(h.data() + 7));
    const std::uint64_t original = original64.value_or(le::u32(h.data() + 11));
    if (packed < extended) {
        return std::nullopt;
    }
    packed -= extended;
    if (std::memcmp(h.data() + 2, "-lhd-", 5) == 0) {
        return Extent{offset + headerSize, 0, 0};
    }
    if (original == 0 && packed != 0) {
        return std::nullopt; // a directory by its name, or an empty file
    }
    return Extent{offset + headerSize, packed, original};
}

} // namespace kiri::lha
