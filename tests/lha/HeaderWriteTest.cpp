// The headers we write, parsed back by our reader and checked against the
// format's rules for the fields other readers depend on.
#include "lha/Error.h"
#include "lha/Member.h"
#include "lha/format/HeaderReader.h"
#include "lha/format/HeaderWriter.h"
#include "lha/format/NameCodec.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace kiri::lha;

namespace {

// Lets HeaderReader parse freshly built bytes as if they were an archive on disk. It owns its copy
// of them, so the caller's vector may change or go away.
class MemoryFile : public RandomAccess {
public:
    explicit MemoryFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::size_t readAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) override {
        // Checked before the subtraction below, which would wrap for an offset past the end. A
        // read that crosses the end comes back short: 16 bytes asked at offset 30 of 40 give 10.
        if (offset >= bytes_.size()) {
            return 0;
        }
        const std::size_t n = std::min<std::size_t>(size, bytes_.size() - offset);
        std::memcpy(data, bytes_.data() + offset, n);
        return n;
    }
    std::uint64_t size() const override { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
};

// A regular file whose numeric fields nearly all differ, so that two fields swapped in the header
// show up as a mismatch. Tests for directories and links override the type, method, sizes and mode
// themselves.
Member file(const std::string& path, int level) {
    Member m;
    m.level = level;
    m.method = "-lh5-";
    m.path = path;
    m.compressedSize = 1234;
    m.originalSize = 5678;
    m.crc = 0xBEEF;
    m.mtime = 1600000000;
    m.unixMode = 0100640;
    m.uid = 1000;
    m.gid = 100;
    return m;
}

Member reread(const std::vector<std::uint8_t>& header) {
    MemoryFile in(header);
    auto result = HeaderReader::read(in, 0);
    if (!result.member) {
        // A header that does not parse is a non-fatal failure, and the empty Member lets the
        // caller's comparisons run on instead of dereferencing a missing result.
        ADD_FAILURE() << result.problem;
        return {};
    }
    return *result.member;
}

} // namespace

TEST(HeaderWrite, EveryLevelAndKindReadsBack) {
    Member dir = file("top/sub/", 0);
    dir.type = MemberType::Directory;
    dir.method = "-lhd-";
    dir.compressedSize = dir.originalSize = 0;
    dir.crc = 0;
    dir.unixMode = 040750;
    Member link = file("top/link", 0);
    link.type = MemberType::Symlink;
    link.method = "-lhd-";
    link.linkTarget = "../other/target";
    link.compressedSize = link.originalSize = 0;
    link.crc = 0;
    link.unixMode = 0120777;
    // In code page 932 both characters of 表ソ end in the byte 0x5C, the backslash, so a name split
    // on that byte would not come back whole.
    const std::vector<Member> kinds = {
        file("plain.txt", 0),
        file("deep/er/path/表ソ.txt", 0),
        file("ユニコード😀/x", 0), // no code in CP932: stored as UTF-8
        dir,
        link,
    };
    for (int level = 0; level <= 2; ++level) {
        // Taken by value because the level is changed for each round while the list stays const.
        for (Member m : kinds) {
            SCOPED_TRACE("level " + std::to_string(level) + " " + m.path);
            m.level = level;
            const auto header = HeaderWriter::build(m);
            const Member back = reread(header);
            EXPECT_EQ(back.level, level);
            EXPECT_EQ(back.path, m.path);
            EXPECT_EQ(back.type, m.type);
            EXPECT_EQ(back.linkTarget, m.linkTarget);
            EXPECT_EQ(back.method, m.method);
            EXPECT_EQ(back.compressedSize, m.compressedSize);
            EXPECT_EQ(back.originalSize, m.originalSize);
            EXPECT_EQ(back.crc, m.crc);
            EXPECT_EQ(back.mtime, m.mtime);
            EXPECT_EQ(back.unixMode, m.unixMode);
            EXPECT_EQ(back.uid, m.uid);
            EXPECT_EQ(back.gid, m.gid);
            // The reader has to account for all the bytes built, extended records included, or the
            // member's data would be looked for at the wrong place.
            EXPECT_EQ(back.headerSize, header.size());
            if (level > 0) {
                EXPECT_EQ(back.osId, 'U');
            }
        }
    }
}

TEST(HeaderWrite, Level2LayoutRules) {
    // byte 19 is 0x20, the CRC record comes first, then the name record,
    // and a size whose low byte would be 0 gets a padding byte.
    bool sawPadding = false;
    // Each step makes the name one byte longer. 299 lengths in a row cover more than 256 header
    // sizes, so one of them must run into a multiple of 256.
    for (std::size_t n = 1; n < 300; ++n) {
        const auto h = HeaderWriter::build(file(std::string(n, 'x'), 2));
        EXPECT_EQ(h[19], 0x20);
        EXPECT_EQ(h[23], 'U');
        EXPECT_EQ(h[26], 0x00); // first record: header CRC
        // A record's size counts its type byte, its payload and the size field of the next record,
        // so adding it to 24 lands on the second record's size field. With a two-byte CRC payload
        // the size is 5, the second field is at 29 and its type at 31.
        const std::size_t second = 24 + (h[24] | (h[25] << 8));
        EXPECT_EQ(h[second + 2], 0x01);
        const std::size_t total = h[0] | (h[1] << 8);
        EXPECT_EQ(total, h.size());
        // A zero first byte marks the end of an archive. A header of 256 bytes would start with
        // one; padded to 257 it starts with 1.
        EXPECT_NE(h[0], 0);
        if (h.back() == 0 && (h.size() & 0xFF) == 1) {
            sawPadding = true;
            EXPECT_EQ(reread(h).path.size(), n);
        }
    }
    EXPECT_TRUE(sawPadding);
}

TEST(HeaderWrite, Level1KeepsTheBaseNameInTheNameField) {
    const auto h = HeaderWriter::build(file("dir/name.txt", 1));
    // Fatal, because the fixed offsets below hold only for an eight-byte name: it fills bytes 22
    // to 29, the CRC takes 30 and 31, and the OS byte is at 32.
    ASSERT_EQ(h[21], 8);
    EXPECT_EQ(std::string(h.begin() + 22, h.begin() + 30), "name.txt");
    EXPECT_EQ(h[24 + 8], 'U');
    // Skip size = data + extended headers.
    const std::uint32_t skip = h[7] | (h[8] << 8) | (h[9] << 16) | (h[10] << 24);
    // The first byte leaves out itself and the checksum byte, so h[0] + 2 is the end of the base
    // header and what remains of h is the extended headers.
    EXPECT_EQ(skip, 1234 + h.size() - (h[0] + 2));
    // A name too long for the name field goes into record 0x01.
    EXPECT_EQ(reread(HeaderWriter::build(file(std::string(250, 'n'), 1))).path,
              std::string(250, 'n'));
}

TEST(HeaderWrite, LargeMembers) {
    Member big = file("big.bin", 2);
    // Both sizes need more than 32 bits. Cut to 32, they would come back as 1073741831 and 3.
    big.originalSize = (std::uint64_t{5} << 30) + 7;
    big.compressedSize = (std::uint64_t{4} << 30) + 3;
    const Member back = reread(HeaderWriter::build(big));
    EXPECT_EQ(back.originalSize, big.originalSize);
    EXPECT_EQ(back.compressedSize, big.compressedSize);
    for (int level : {0, 1}) {
        big.level = level;
        try {
            HeaderWriter::build(big);
            ADD_FAILURE() << "level " << level << " accepted 5 GiB";
        } catch (const MemberError& e) {
            // The message has to tell the user which level can hold such a member.
            EXPECT_NE(std::string(e.what()).find("level 2"), std::string::npos) << e.what();
        }
    }
    // Level 0 counts its header in one byte, at most 255. The fixed fields take 22 of these and a
    // 221-byte name brings them to 243, which leaves 12 for what follows the CRC; one more name
    // byte is refused.
    EXPECT_THROW(HeaderWriter::build(file(std::string(222, 'n'), 0)), MemberError);
    EXPECT_NO_THROW(HeaderWriter::build(file(std::string(221, 'n'), 0)));
}

TEST(HeaderWrite, NamesAreCodePage932WhenTheyFit) {
    struct Case {
        std::string name;
        std::string stored;
    };
    const Case cases[] = {
        {"ascii.txt", "ascii.txt"}, {"表ソ.txt", "\x95\x5c\x83\x5c.txt"},
        {"ｶﾅ", "\xb6\xc5"},         {"café", "café"}, // no code page 932 code for é: UTF-8
        {"日本😀", "日本😀"},                           // one character without a code: all UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameCodec::encode(c.name), c.stored) << c.name;
        // Detection gets the stored bytes and 'M' but no word on how they were encoded, so the
        // UTF-8 fallbacks must be told from code page 932 by their bytes.
        const auto charset = NameCodec::detect(c.stored, 'M');
        EXPECT_EQ(NameCodec::decode(c.stored, charset), c.name) << c.name;
    }
}
