// Archives of every header level, built byte by byte, read back through the
// archive API; damaged headers end the walk with a problem, never a crash.
#include "LzhBytes.h"
#include "lha/Archive.h"
#include "lha/Error.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <ctime>
#include <gtest/gtest.h>

using namespace kiri::lha;
using namespace kiri::test::lzh;
using kiri::test::TempDir;

namespace {

class StringSink : public ByteSink {
public:
    void write(const std::uint8_t* data, std::size_t size) override {
        text.append(reinterpret_cast<const char*>(data), size);
    }
    std::string text;
};

std::shared_ptr<const Archive> openBytes(const TempDir& dir, const std::string& bytes,
                                         const std::string& name = "t.lzh") {
    kiri::test::writeFile(dir / name, bytes);
    return Archive::open(dir / name);
}

std::string contentOf(const Archive& archive, const Member& m) {
    StringSink sink;
    archive.extract(m, sink);
    return sink.text;
}

// tm counts years from 1900 and months from 0, so 2001-02-03 is given as 101, 1, 3. mktime reads
// the fields in the time zone of the process, so the result is Tokyo time only where that zone is
// set.
std::int64_t tokyo(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

} // namespace

TEST(HeaderRead, Level0DosShiftJisNameWithBackslashSecondByte) {
    TempDir dir;
    // "DIR\表ソ.TXT": both kanji end in 0x5C, which must not split the name.
    const std::string path = "DIR\\\x95\x5c\x83\x5c.TXT";
    const std::string data = "hello";
    std::string bytes = level0(stored(data, dosTime20010203), path) + data;
    bytes += level0(stored("x"), "B.TXT") + "x";
    bytes += '\0';
    auto archive = openBytes(dir, bytes);
    ASSERT_EQ(archive->members().size(), 2u);
    const Member& m = archive->members()[0];
    EXPECT_EQ(m.path, "DIR/表ソ.TXT");
    // rawPath keeps the Shift-JIS bytes, but its separators are already turned into "/". Only the
    // backslash after DIR was one; the two 0x5C bytes that end a kanji stay.
    EXPECT_EQ(m.rawPath, "DIR/\x95\x5c\x83\x5c.TXT");
    EXPECT_EQ(m.level, 0);
    EXPECT_EQ(m.osId, 0);
    EXPECT_EQ(m.mtime, tokyo(2001, 2, 3, 4, 5, 6));
    EXPECT_EQ(contentOf(*archive, m), data);
    EXPECT_EQ(contentOf(*archive, archive->members()[1]), "x");
    EXPECT_TRUE(archive->problems().empty());
    // The end is the offset of the zero byte that ends the archive, not the offset after it.
    EXPECT_EQ(archive->endOffset(), bytes.size() - 1);
}

TEST(HeaderRead, Level0UnixAreaGivesTimeModeAndIds) {
    TempDir dir;
    // The area is twelve bytes: "U", a zero byte, a four-byte time, then mode, user id and group
    // id of two bytes each. The zero is its own string because a literal "U\0" would end at it.
    // The time here must win over the DOS time in the base header.
    const std::string area =
        "U" + std::string(1, '\0') + u32(1000000000) + u16(0100751) + u16(1001) + u16(1002);
    auto archive = openBytes(dir, level0(stored("", dosTime20010203), "a/b", area) + '\0');
    const Member& m = archive->members().at(0);
    EXPECT_EQ(m.path, "a/b");
    EXPECT_EQ(m.mtime, 1000000000);
    EXPECT_EQ(m.unixMode, 0100751);
    EXPECT_EQ(m.uid, 1001);
    EXPECT_EQ(m.gid, 1002);
}

TEST(HeaderRead, Level0WithoutCrcField) {
    TempDir dir;
    // Very old headers end right after the name: H = 20 + N.
    std::string body = common(stored("abc"), 0);
    body += '\3';
    body += "OLD";
    // Here the size is 20 + 3 = 23: the size and checksum bytes themselves are not counted, and
    // the checksum covers just the body.
    std::string h(1, static_cast<char>(body.size()));
    h += static_cast<char>(checksum(body, 0, body.size()));
    auto archive = openBytes(dir, h + body + "abc");
    const Member& m = archive->members().at(0);
    EXPECT_FALSE(m.hasCrc);
    EXPECT_EQ(contentOf(*archive, m), "abc");
}

TEST(HeaderRead, Level1DosWithDirectoryRecordAndHeaderCrc) {
    TempDir dir;
    const std::string data = "level one data";
    // Name field "ソフト.TXT" (83 5C 83 74 83 67), directory "表" (95 5C).
    const std::string name = "\x83\x5c\x83\x74\x83\x67.TXT";
    std::string bytes = level1(stored(data, dosTime20010203), name, 'M',
                               {{0x00, u16(0)}, {0x02, "\x95\x5c\xFF"}, {0x40, u16(0x21)}}) +
                        data;
    bytes += level1(stored("second"), "TWO", 'M') + "second";
    auto archive = openBytes(dir, bytes);
    ASSERT_EQ(archive->members().size(), 2u);
    const Member& m = archive->members()[0];
    EXPECT_EQ(m.path, "表/ソフト.TXT");
    EXPECT_EQ(m.osId, 'M');
    // The level 1 size field covers the records and the data together; what is left here is the 14
    // bytes of "level one data".
    EXPECT_EQ(m.compressedSize, data.size()); // extended headers subtracted
    EXPECT_EQ(m.dosAttributes, 0x21);
    EXPECT_EQ(contentOf(*archive, m), data);
    EXPECT_EQ(contentOf(*archive, archive->members()[1]), "second");
    // No end marker: the clean end of the file ends the walk.
    EXPECT_EQ(archive->endOffset(), bytes.size());
}

TEST(HeaderRead, Level1AtariPathLongNameRecordAndLhark) {
    TempDir dir;
    std::string bytes = level1(stored("a"), "SUB\\FILE.PRG", 'a') + "a";
    bytes += level1(stored("b"), "", 'U', {{0x01, std::string(240, 'n')}}) + "b";
    // LHARK's incompatible "-lh7-" is told apart by its OS byte.
    Fields lhark = stored("c");
    lhark.method = "-lh7-";
    bytes += level1(lhark, "LHARK.DAT", ' ') + "c";
    auto archive = openBytes(dir, bytes);
    ASSERT_EQ(archive->members().size(), 3u);
    EXPECT_EQ(archive->members()[0].path, "SUB/FILE.PRG");
    EXPECT_EQ(archive->members()[1].path, std::string(240, 'n'));
    // The stored method is -lh7-, but with a space as OS byte the reader reports -lk7-, which
    // keeps the member apart from ordinary -lh7- data.
    EXPECT_EQ(archive->members()[2].method, "-lk7-");
}

TEST(HeaderRead, Level2UnixRecordsUtf8NameAndPadding) {
    TempDir dir;
    const std::string data = "unix";
    Fields f = stored(data, 1234567890);
    // 0x51 holds the group id before the user id, so 20 is the group and 10 the user. Different
    // values make a swap visible.
    const std::vector<Record> records = {
        {0x00, u16(0)},
        {0x01, "日本語.txt"},
        {0x02, "dir\xFFsub\xFF"},
        {0x50, u16(0104755)}, // set-uid kept in the index, dropped on extraction
        {0x51, u16(20) + u16(10)},
        {0x52, "staff"},
        {0x53, "alice"},
        {0x3F, "a comment"},
    };
    std::string bytes = level2(f, 'U', records) + data + '\0';
    auto archive = openBytes(dir, bytes);
    const Member& m = archive->members().at(0);
    EXPECT_EQ(m.path, "dir/sub/日本語.txt");
    EXPECT_EQ(m.mtime, 1234567890);
    EXPECT_EQ(m.unixMode, 0104755);
    EXPECT_EQ(m.gid, 20);
    EXPECT_EQ(m.uid, 10);
    EXPECT_EQ(m.groupName, "staff");
    EXPECT_EQ(m.userName, "alice");
    EXPECT_EQ(m.comment, "a comment");
    EXPECT_EQ(contentOf(*archive, m), data);

    // A name length that puts the header size at 256 gets the padding byte.
    for (std::size_t n = 180; n < 260; ++n) {
        std::string h = level2(stored("p"), 'U', {{0x00, u16(0)}, {0x01, std::string(n, 'q')}});
        // A size of 256 is 0x0100, whose low byte is zero; as the first byte of a header it would
        // read as the end marker. One padding byte makes it 257. The loop tries name lengths until
        // the built header has that size.
        if (h.size() == 257) {
            auto padded = openBytes(dir, h + "p" + '\0', "pad.lzh");
            EXPECT_EQ(padded->members().at(0).path.size(), n);
            EXPECT_EQ(contentOf(*padded, padded->members()[0]), "p");
            EXPECT_TRUE(padded->problems().empty());
            return;
        }
    }
    FAIL() << "no padded header size found";
}

TEST(HeaderRead, Level2WindowsTimesSizes64AndCodePage) {
    TempDir dir;
    std::string filetime;
    // A Windows file time counts 100 ns steps from 1601. 116444736000000000 steps lie between 1601
    // and 1970, and 1500000000 seconds are added at 10000000 steps each.
    const std::uint64_t write = 116444736000000000ULL + 1500000000ULL * 10000000ULL;
    const std::uint64_t tick = 10000000ULL;
    // The record holds creation, write and access time in this order, one second apart so that a
    // mix-up shows. Each goes in as two 32-bit halves, the low one first.
    for (const std::uint64_t v : {write - tick, write, write + tick}) {
        filetime += u32(static_cast<std::uint32_t>(v)) + u32(static_cast<std::uint32_t>(v >> 32));
    }
    std::string sizes = u32(3) + u32(0) + u32(3) + u32(0);
    Fields f = stored("abc", 42);
    f.packed = f.original = 0xFFFFFFFF; // the base fields are overridden by 0x42
    auto archive = openBytes(
        dir, level2(f, 'W',
                    {{0x01, "caf\xe9.txt"}, {0x41, filetime}, {0x42, sizes}, {0x46, u32(1252)}}) +
                 "abc");
    const Member& m = archive->members().at(0);
    EXPECT_EQ(m.mtime, 1500000000);
    EXPECT_EQ(m.createTime, 1499999999);
    EXPECT_EQ(m.accessTime, 1500000001);
    EXPECT_EQ(m.originalSize, 3u);
    EXPECT_EQ(m.path, "café.txt");
    EXPECT_EQ(contentOf(*archive, m), "abc");
}

TEST(HeaderRead, Level3AmigaLatin1AndEmptyDirectoryQuirk) {
    TempDir dir;
    const std::string data = "amiga";
    std::string bytes =
        level3(stored(data, 1000), 'A', {{0x00, u16(0)}, {0x01, "caf\xe9"}, {0x02, "S\xFF"}}) +
        data;
    // Amiga LhA stores a directory as an empty -lh0- member with no name.
    bytes += level3(stored(""), 'A', {{0x01, ""}, {0x02, "Empty\xFF"}});
    bytes += '\0';
    auto archive = openBytes(dir, bytes);
    ASSERT_EQ(archive->members().size(), 2u);
    // There is no code page record here: the OS byte "A" makes 0xE9 read as Latin-1.
    EXPECT_EQ(archive->members()[0].path, "S/café");
    EXPECT_EQ(archive->members()[0].level, 3);
    EXPECT_EQ(contentOf(*archive, archive->members()[0]), data);
    // The method says stored file, so the type has to come from the empty data and the directory
    // record without a name.
    EXPECT_EQ(archive->members()[1].type, MemberType::Directory);
    EXPECT_EQ(archive->members()[1].path, "Empty/");
}

TEST(HeaderRead, OskLevel2SizeTwoBytesShort) {
    TempDir dir;
    std::string h = level2(stored("k"), 'K', {{0x01, "osk"}});
    // Makes the size field two less than the real header length. A reader that took it literally
    // would start the data two bytes early and get the wrong byte for "k". There is no 0x00 record
    // here, so changing the size breaks no header CRC.
    const unsigned short shortSize = static_cast<unsigned short>(h.size() - 2);
    h[0] = static_cast<char>(shortSize & 0xFF);
    h[1] = static_cast<char>(shortSize >> 8);
    auto archive = openBytes(dir, h + "k");
    EXPECT_EQ(archive->members().at(0).path, "osk");
    EXPECT_EQ(contentOf(*archive, archive->members()[0]), "k");
}

TEST(HeaderRead, DirectoriesAndSymbolicLinks) {
    TempDir dir;
    Fields d;
    d.method = "-lhd-";
    // The literal is split after "a\xFF" because a following "b" would be read as one more hex
    // digit of the escape.
    std::string bytes = level2(d, 'U',
                               {{0x01, ""},
                                {0x02, "a\xFF"
                                       "b\xFF"},
                                {0x50, u16(040700)}});
    // "link|path/to/target" split at its last separator, as the writers do.
    bytes +=
        level2(d, 'U', {{0x01, "target"}, {0x02, "link|path\xFFto\xFF"}, {0x50, u16(0120777)}});
    // A "|" in an ordinary member stays in the name.
    bytes += level2(stored(""), 'U', {{0x01, "a|b"}});
    bytes += level0(d, "OLD\\DIR\\");
    bytes += '\0';
    auto archive = openBytes(dir, bytes);
    const auto& ms = archive->members();
    ASSERT_EQ(ms.size(), 4u);
    EXPECT_EQ(ms[0].type, MemberType::Directory);
    EXPECT_EQ(ms[0].path, "a/b/");
    EXPECT_EQ(ms[1].type, MemberType::Symlink);
    EXPECT_EQ(ms[1].path, "link");
    // The two records join to "link|path/to/target", and the part after the "|" becomes the
    // target. The split applies to links only; the next member has a "|" too but is an ordinary
    // file.
    EXPECT_EQ(ms[1].linkTarget, "path/to/target");
    EXPECT_EQ(ms[2].type, MemberType::File);
    EXPECT_EQ(ms[2].path, "a|b");
    EXPECT_EQ(ms[3].type, MemberType::Directory);
    EXPECT_EQ(ms[3].path, "OLD/DIR/");
}

TEST(HeaderRead, ControlCharactersAndOddSeparators) {
    TempDir dir;
    std::string bytes = level2(stored(""), 'U', {{0x01, "evil\x1b[2J\x7f.txt"}});
    // The doubled 0xFF counts as one separator, and the missing one after "d" is supplied before
    // the name, which gives /VOL/d/x_y.
    bytes += level2(stored(""), 'M',
                    {{0x01, "x/y"},
                     {0x02, "\xFFVOL\xFF\xFF"
                            "d"}});
    bytes += level2(stored(""), 'U',
                    {{0x01, "\xc2\x9b"
                            "c1"}});
    auto archive = openBytes(dir, bytes);
    const auto& ms = archive->members();
    ASSERT_EQ(ms.size(), 3u);
    EXPECT_EQ(ms[0].path, "evil_[2J_.txt");
    // Only the shown path is changed: ESC and DEL each turn into "_", while "[2J" is plain text
    // and stays. rawPath keeps the stored bytes.
    EXPECT_EQ(ms[0].rawPath, "evil\x1b[2J\x7f.txt");
    // A "/" inside a name record is no separator; the leading 0xFF shows.
    EXPECT_EQ(ms[1].path, "/VOL/d/x_y");
    // 0xC2 0x9B is the UTF-8 form of one control character, U+009B, so two bytes give a single
    // "_".
    EXPECT_EQ(ms[2].path, "_c1");

    // Doubled DOS separators count once, in the path and in the raw bytes.
    auto doubled =
        openBytes(dir, level0(stored("", dosTime20010203), "a\\\\b\\c.txt") + '\0', "doubled.lzh");
    ASSERT_EQ(doubled->members().size(), 1u);
    EXPECT_EQ(doubled->members()[0].path, "a/b/c.txt");
    EXPECT_EQ(doubled->members()[0].rawPath, "a/b/c.txt");
}

TEST(HeaderRead, SelfExtractorStubIsSkipped) {
    TempDir dir;
    // A stub with a stray "-lhd-" that is no header, then the archive.
    std::string stub = "MZ" + kiri::test::randomBytes(40000, 7) + "xx-lhd-" +
                       std::string(30, '\x01') + kiri::test::randomBytes(1000, 8);
    const std::string archiveBytes =
        level2(stored("payload"), 'M', {{0x00, u16(0)}, {0x01, "P"}}) + "payload" + '\0';
    auto archive = openBytes(dir, stub + archiveBytes, "sfx.exe");
    // The stub has 2 + 40000 + 7 + 30 + 1000 = 41039 bytes. The search must pass the stray method
    // id and report the offset of the real first header.
    EXPECT_EQ(archive->startOffset(), stub.size());
    ASSERT_EQ(archive->members().size(), 1u);
    EXPECT_EQ(contentOf(*archive, archive->members()[0]), "payload");
    EXPECT_TRUE(archive->problems().empty());

    // The Amiga stub embeds a valid member of its own before the real archive.
    const std::string embedded = level1(stored("usage"), "SFXUsage.txt", 'A') + "usage" + '\0';
    // The length 4 is needed because the literal starts with zero bytes and would otherwise end at
    // once. embedded carries its own end marker, so a reader that settled for the first valid
    // header would list SFXUsage.txt and never reach "P".
    const std::string amiga = std::string("\0\0\x03\xf3", 4) + " LhASFX V1.2, stub code " +
                              std::string(100, '\x4e') + embedded + archiveBytes;
    auto sfx = openBytes(dir, amiga, "sfx.run");
    ASSERT_EQ(sfx->members().size(), 1u);
    EXPECT_EQ(sfx->members()[0].path, "P");

    EXPECT_THROW(openBytes(dir, kiri::test::randomBytes(5000, 9), "noise.bin"), ArchiveError);
}

TEST(HeaderRead, DamagedHeadersEndTheWalkWithAProblem) {
    const std::string good = level2(stored("ok"), 'U', {{0x00, u16(0)}, {0x01, "good"}}) + "ok";
    const auto patched = [](std::string h, std::size_t at, std::string bytes) {
        // Replaces as many bytes as it is given, so the length and all other offsets stay the
        // same.
        h.replace(at, bytes.size(), bytes);
        return h;
    };
    // Levels 0 and 1: the same, with the base header's checksum made right
    // again, so that the damage itself is what the reader meets.
    const auto resummed = [&](const std::string& h, std::size_t at, std::string bytes) {
        std::string out = patched(h, at, bytes);
        // The size byte leaves out itself and the checksum byte, so the base header ends at size +
        // 2 and the sum runs from offset 2 up to there.
        const std::size_t end = static_cast<std::uint8_t>(out[0]) + 2u;
        out[1] = static_cast<char>(checksum(out, 2, end));
        return out;
    };
    const auto flipped = [](const std::string& h, std::size_t at) {
        std::string out = h;
        out[at] = static_cast<char>(out[at] ^ 1);
        return out;
    };
    const std::string l0 = level0(stored("zz"), "Z");
    const std::string l1 = level1(stored("zz"), "Z", 'M', {{0x00, u16(0)}});
    // The case that lowers the skip size needs a header with no 0x00 record, or the same change
    // would spoil the header CRC too.
    const std::string l1NoCrc = level1(stored("zz"), "Z", 'M', {{0x40, u16(0x20)}});
    const std::string l2 = level2(stored("zz"), 'U', {{0x00, u16(0)}, {0x01, "Z"}});
    const std::string l3 = level3(stored("zz"), 'U', {{0x00, u16(0)}, {0x01, "Z"}});
    struct Case {
        const char* what;
        std::string tail;
        const char* problem;
    };
    // Offset 21 is the name length of level 0, 7 the skip size of level 1, 20 the level byte, 24
    // the first record size of level 2 and the header size of level 3, 27 the header CRC of level
    // 2. The last seven bytes of l1 are a record size, a type, two CRC bytes and the closing zero
    // size, so size() - 7 hits the record size and size() - 3 a CRC byte. The truncated case
    // leaves 15 + 3 = 18 bytes, too few to reach the level byte.
    const Case cases[] = {
        {"truncated header", l2.substr(0, 15), "truncated"},
        {"level 0 size too small", patched(l0, 0, "\x05"), "too small"},
        {"level 0 bad checksum", patched(l0, 1, std::string(1, static_cast<char>(l0[1] + 1))),
         "checksum"},
        {"level 0 name longer than header", resummed(l0, 21, "\xF0"), "name runs past"},
        {"level 1 bad header CRC", flipped(l1, l1.size() - 3), "CRC"},
        {"level 1 record size 1 never advances", resummed(l1, l1.size() - 7, u16(1)), "too small"},
        {"level 1 skip size below its records", resummed(l1NoCrc, 7, u32(1)), "larger than"},
        {"level 2 bad header CRC", flipped(l2, 27), "CRC"},
        {"level 2 size too small", patched(l2, 0, u16(10)), "too small"},
        {"level 2 size wraps past the file", patched(l2, 0, u16(0xFFFF)), "truncated"},
        {"level 2 record runs past the header", patched(l2, 24, u16(0xF000)), "past the end"},
        {"level 3 header size 2 GiB", patched(l3, 24, u32(0x80000000u)), "too large"},
        {"level 3 word size not 4", patched(l3, 0, u16(5)), "word size"},
        {"unknown level", patched(l2, 20, "\x07"), "level 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The good member in front must survive, and the walk must stop at the damage: one
        // problem, at the offset where the good member ends.
        auto archive = openBytes(dir, good + c.tail + "zz" + '\0');
        ASSERT_EQ(archive->members().size(), 1u);
        EXPECT_EQ(contentOf(*archive, archive->members()[0]), "ok");
        ASSERT_EQ(archive->problems().size(), 1u);
        EXPECT_NE(archive->problems()[0].find("offset " + std::to_string(good.size())),
                  std::string::npos)
            << archive->problems()[0];
        EXPECT_NE(archive->problems()[0].find(c.problem), std::string::npos)
            << archive->problems()[0];
    }
}

TEST(HeaderRead, BadMemberDataIsAMemberError) {
    TempDir dir;
    const std::string good = level2(stored("ok"), 'U', {{0x01, "good"}}) + "ok";
    Fields badCrc = stored("data");
    badCrc.crc ^= 1;
    Fields unknown = stored("data");
    unknown.method = "-xyz-";
    Fields huge;
    huge.method = "-lh5-";
    huge.packed = 6;
    huge.original = 0xC0000000u; // 3 GiB from six bytes
    Fields corrupt;
    corrupt.method = "-lh5-";
    corrupt.packed = 64;
    corrupt.original = 1000;
    // Claims 1000 bytes where 4 follow. The member is still listed, and the error comes only when
    // its data are read.
    Fields past = stored("data");
    past.packed = past.original = 1000;
    struct Case {
        const char* what;
        std::string member;
        const char* message;
    };
    const Case cases[] = {
        {"data CRC mismatch", level2(badCrc, 'U', {{0x01, "bad"}}) + "data", "CRC"},
        {"unknown method", level2(unknown, 'U', {{0x01, "bad"}}) + "data", "unknown method -xyz-"},
        {"gigabytes from a few bytes",
         level2(huge, 'U', {{0x01, "bad"}}) + "\xff\xff\xff\xff\xff\xff", ""},
        {"corrupt Huffman tables",
         level2(corrupt, 'U', {{0x01, "bad"}}) + kiri::test::randomBytes(64, 77), ""},
        {"data past the end of the file", level2(past, 'U', {{0x01, "bad"}}) + "data",
         "end of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bad member comes last and its header can be read, so opening lists both members;
        // test() on the first shows that the damage does not spread.
        auto archive = openBytes(dir, good + c.member);
        ASSERT_EQ(archive->members().size(), 2u);
        EXPECT_NO_THROW(archive->test(archive->members()[0]));
        try {
            archive->test(archive->members()[1]);
            ADD_FAILURE() << "no error";
        } catch (const MemberError& e) {
            const std::string message = e.what();
            // The message must start with the member's path, so that it is clear which member
            // failed.
            EXPECT_EQ(message.rfind("bad: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
    }
}

// PMarc stores in 128-byte records padded with 0x1A; the stored size counts
// the padding, the original size may not, and the CRC may cover it or not.
TEST(HeaderRead, PaddedPmarcStoredMembersDecode) {
    TempDir dir;
    const std::string data = "PMarc text";
    // 10 bytes of text and 118 of padding fill one 128-byte record.
    const std::string padded = data + std::string(128 - data.size(), '\x1a');
    Fields crcOfData = stored(data);
    crcOfData.method = "-pm0-";
    crcOfData.packed = 128;
    // Differs from crcOfData only in the CRC, which here covers all 128 bytes. Both must give back
    // the 10 bytes of text, so the reader has to accept either CRC; wrongCrc matches neither and
    // must be refused.
    Fields crcOfRecord = crcOfData;
    crcOfRecord.crc = crcOf(padded);
    Fields wrongCrc = crcOfData;
    wrongCrc.crc ^= 0x5555;
    auto archive =
        openBytes(dir, level0(crcOfData, "A.TXT") + padded + level0(crcOfRecord, "B.TXT") + padded +
                           level0(wrongCrc, "C.TXT") + padded);
    ASSERT_EQ(archive->members().size(), 3u);
    EXPECT_EQ(contentOf(*archive, archive->members()[0]), data);
    EXPECT_EQ(contentOf(*archive, archive->members()[1]), data);
    EXPECT_THROW(archive->test(archive->members()[2]), MemberError);
}

TEST(HeaderRead, StoredVectorsDecode) {
    for (const char* name :
         {"a10_lh5.lzh", "a10_lh7.lzh", "abc12_lh5.lzh", "one_A_lh5.lzh", "prefill_spaces_lh5.lzh",
          "x_all_single.lzh", "x_single_c_in_block2.lzh", "x_two_literals.lzh"}) {
        SCOPED_TRACE(name);
        auto archive = Archive::open(std::string(KIRI_LHA_VECTORS) + "/" + name);
        ASSERT_EQ(archive->members().size(), 1u);
        // No expected contents are kept for these files: test() decodes the member and compares
        // the CRC stored in its header.
        EXPECT_NO_THROW(archive->test(archive->members()[0]));
    }
}
