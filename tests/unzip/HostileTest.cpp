// Hostile and damaged archives, built byte by byte: each row says what the
// extraction must refuse or do, and that nothing is left behind.

#include "ZipBuilder.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "unzip/Command.h"
#include "unzip/Session.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kiri;
using namespace kiri::test;

namespace {

// Extracts archives with misleading names, links, sizes and headers, and checks both the answer
// and what is on disk afterwards. Small builders make the entries, and a table pairs each archive
// with its request, status, message and the paths that must or must not exist. One test walks the
// table, giving each row a fresh directory but sharing one session, so a damaged archive must not
// spoil the runs after it. The other two look closer at a replaced link and run through systematic
// truncations and changed bytes of a small sound archive.
ZipEntry entry(std::string name, std::string data) {
    ZipEntry e;
    e.name = std::move(name);
    e.data = std::move(data);
    return e;
}

// An entry as made on MS-DOS: host 0 with the archive attribute. Rows use it for names that have
// backslashes as separators.
ZipEntry dosEntry(std::string name, std::string data) {
    ZipEntry e = entry(std::move(name), std::move(data));
    e.host = 0;
    e.externalAttributes = 0x20;
    return e;
}

// A symbolic link is stored as a member whose data are the link's target. 0120777 is the link file
// type with full permissions, placed in the upper 16 bits like any Unix mode.
ZipEntry symlinkEntry(std::string name, std::string target) {
    ZipEntry e = entry(std::move(name), std::move(target));
    e.externalAttributes = 0120777u << 16;
    return e;
}

std::string archiveOf(std::vector<ZipEntry> entries) {
    return buildZip(entries);
}

// One row of the table. Rows are filled in by position, so a new field belongs at the end with a
// default; otherwise the values of every existing row shift.
struct Case {
    std::string title;
    // A function rather than the bytes, so each archive is built when its row is run.
    std::function<std::string()> archive;
    std::vector<std::string> names; // empty: every member, with directories
    bool junkPaths = false;
    int status = 0;
    // An empty text is found in any output, so such a row checks the status and the files but not
    // the wording.
    std::string message;              // part of the output
    // Paths start at the test directory, not at the target. "out/evil.txt" is therefore inside the
    // target, and "evil.txt" is next to it, where a name with ".." would lead.
    std::vector<std::string> present; // below the test directory
    std::vector<std::string> absent;
    // Puts things in the way before the extraction, such as a link already in the target. Rows
    // without it leave it empty, and it is then not called.
    std::function<void(const std::filesystem::path& dir)> prepare = {};
};

// Two central entries over the same local header.
std::string sameOffsetTwice() {
    ZipEntry a = entry("a.txt", "shared data");
    // The second entry is given offset 0, where the local header of the first begins.
    return buildZip({a, a}, {{std::nullopt, 0}, {false, true}, false, {}});
}

// The first member's stored data contain the whole second member.
std::string coveringMember() {
    ZipEntry inner = entry("inner.txt", "inner data");
    std::string innerBlock = localBlock(inner);
    ZipEntry outer = entry("outer.txt", "outer:" + innerBlock);
    // The inner header starts after the outer's 30 fixed header bytes, its 9-byte name and the 6
    // bytes of "outer:", so at 45. Changing that text or giving the header an extra field would
    // need a new sum.
    std::uint64_t innerOffset = 30 + outer.name.size() + 6;
    return buildZip({outer, inner}, {{std::nullopt, innerOffset}, {false, true}, false, {}});
}

// The archive with its first two central entries in the other order: a
// directory that does not list the members in file order.
std::string firstTwoListedSwapped(const std::string& zip) {
    // Reads two bytes, low one first. The casts matter: a plain char of 0x80 or more may be
    // negative and would set all the higher bits.
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(zip[at]) |
                                        static_cast<unsigned char>(zip[at + 1]) << 8);
    };
    // The end record is looked for from the back, as it comes after the members and the directory.
    // The length 4 is given so that the signature is taken whole.
    const std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    // The directory's offset stands 16 bytes into the end record. Only its low three bytes are
    // read, enough for archives below 16 MiB.
    const std::size_t first =
        static_cast<unsigned char>(zip[end + 16]) | static_cast<unsigned char>(zip[end + 17]) << 8 |
        static_cast<std::size_t>(static_cast<unsigned char>(zip[end + 18])) << 16;
    // A central entry has 46 fixed bytes followed by name, extra field and comment, whose lengths
    // stand at 28, 30 and 32.
    const auto entryLength = [&](std::size_t at) {
        return 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
    };
    const std::size_t second = first + entryLength(first);
    const std::size_t third = second + entryLength(second);
    // The two entries change places and nothing else moves. The directory keeps its size and the
    // local headers their offsets, so the end record and the entries still fit. The archive needs
    // at least two entries.
    return zip.substr(0, first) + zip.substr(second, third - second) +
           zip.substr(first, second - first) + zip.substr(third);
}

std::string runsPastDeclaredSize() {
    ZipEntry e = entry("bomb.txt", std::string(100000, 'a'));
    e.method = 8;
    // The declared size is 10, while the data come to 100000 bytes, so extraction has to stop by
    // the declared size and not at the end of the stream.
    e.size = 10;
    return buildZip({e});
}

std::string stopsShortOfDeclaredSize() {
    ZipEntry e = entry("short.txt", "ten bytes!");
    e.method = 8;
    // The opposite case: 1000 bytes are declared and the stream ends after 10. A short file must
    // not pass for a complete one.
    e.size = 1000;
    return buildZip({e});
}

std::string withMethod(std::uint16_t method) {
    ZipEntry e = entry("packed.bin", "some data");
    e.method = method;
    // The packed bytes are the same whatever method number is passed, as the refusal should rest
    // on the number alone.
    e.packed = "\x28\xb5\x2f\xfd not really compressed";
    return buildZip({e});
}

// The table is built on the first call and kept, so the reference stays good for the rest of the
// run.
const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"dot-dot component",
         [] { return archiveOf({entry("../evil.txt", "x")}); },
         {},
         false,
         1,
         "\"..\"",
         {},
         {"evil.txt"}},
        {"dot-dot with DOS separators",
         [] { return archiveOf({dosEntry("sub\\..\\..\\dos.txt", "x")}); },
         {},
         false,
         1,
         "\"..\"",
         {},
         {"dos.txt"}},
        {"absolute path is put below the target",
         [] { return archiveOf({entry("/abs/file.txt", "abs")}); },
         {},
         false,
         0,
         "",
         {"out/abs/file.txt"},
         {}},
        {"drive path is put below the target",
         [] { return archiveOf({dosEntry("C:\\win\\drive.txt", "drive")}); },
         {},
         false,
         0,
         "",
         {"out/win/drive.txt"},
         {}},
        {"without directories only the last component counts",
         [] { return archiveOf({entry("../../evil.txt", "x")}); },
         {"../../evil.txt"},
         true,
         0,
         "",
         {"out/evil.txt"},
         {"evil.txt"}},
        {"without directories a name ending in dot-dot is refused",
         [] { return archiveOf({entry("sub/..", "x")}); },
         {"sub/.."},
         true,
         1,
         "no usable",
         {},
         {"out/sub"}},
        {"link to an absolute path",
         [] { return archiveOf({symlinkEntry("passwd", "/etc/passwd")}); },
         {},
         false,
         1,
         "outside",
         {},
         {"out/passwd"}},
        {"link climbing out of the target",
         [] { return archiveOf({symlinkEntry("sub/up", "../../outside")}); },
         {},
         false,
         1,
         "outside",
         {},
         {"out/sub/up"}},
        {"link climbing out after a name",
         [] {
             // Taken as text, "here/.." leads back to the target itself. But "here" is a link to
             // ".", so following it first and then going up ends in the target's parent. The first
             // link is fine and stays; the second is refused.
             return archiveOf({symlinkEntry("here", "."), symlinkEntry("up", "here/..")});
         },
         {},
         false,
         1,
         "outside",
         {"out/here"},
         {"out/up"}},
        {"link inside the target is recreated",
         [] {
             // Seen from "sub", "../a.txt" goes up one level and stops in the target, so ".."
             // alone is no ground for refusal. The next row has the same link without directories:
             // it would lie in the target itself, and the same text would lead out.
             return archiveOf({entry("a.txt", "a"), symlinkEntry("sub/a", "../a.txt")});
         },
         {},
         false,
         0,
         "",
         {"out/sub/a"},
         {}},
        {"without directories a link may not climb",
         [] { return archiveOf({symlinkEntry("sub/a", "../a.txt")}); },
         {"sub/a"},
         true,
         1,
         "outside",
         {},
         {"out/a"}},
        {"link made by the run is not followed into by a later member",
         [] {
             // The first member makes "x" a real directory and the second a link "y" to it.
             // Writing "y/b.txt" through the link would put "b.txt" into "x", which is why
             // "out/x/b.txt" must be absent although it lies inside the target.
             return archiveOf({entry("x/a.txt", "a"), symlinkEntry("y", "x"),
                               entry("y/b.txt", "through the new link")});
         },
         {},
         false,
         1,
         "not a directory",
         {"out/x/a.txt", "out/y"},
         {"out/x/b.txt"}},
        {"planted directory link in the target is not followed",
         [] { return archiveOf({entry("sub/f.txt", "through the link")}); },
         {},
         false,
         1,
         "not a directory",
         {},
         {"elsewhere/f.txt"},
         [](const std::filesystem::path& dir) {
             // The link's text is read from the directory it lies in, so "../elsewhere" in "out"
             // means the directory beside the target. It has to exist: a followed link would then
             // really produce "elsewhere/f.txt".
             std::filesystem::create_directories(dir / "elsewhere");
             std::filesystem::create_directories(dir / "out");
             std::filesystem::create_directory_symlink("../elsewhere", dir / "out/sub");
         }},
        {"planted file link is replaced, not written through",
         [] { return archiveOf({entry("victim", "member data")}); },
         {"victim"},
         true,
         0,
         "",
         {"out/victim"},
         {},
         [](const std::filesystem::path& dir) {
             // The row sees only that something named "victim" is there, be it link or file. That
             // the link is gone and "outside.txt" unchanged is checked in a test of its own below.
             writeFile(dir / "outside.txt", "untouched");
             std::filesystem::create_directories(dir / "out");
             std::filesystem::create_symlink("../outside.txt", dir / "out/victim");
         }},
        {"two entries over one local header",
         sameOffsetTwice,
         {"a.txt"},
         true,
         2,
         "overlap",
         {},
         {"out/a.txt"}},
        {"member data holding another member",
         coveringMember,
         {"inner.txt"},
         true,
         2,
         "overlap",
         {},
         {"out/inner.txt"}},
        {"member data holding another member, listed after it",
         [] { return firstTwoListedSwapped(coveringMember()); },
         {"inner.txt"},
         true,
         2,
         "overlap",
         {},
         {"out/inner.txt"}},
        {"sound members listed out of file order",
         [] {
             // The directory lists two, one, three while the data lie as one, two, three. No
             // ranges overlap, so the check that refuses the rows above must not take the order
             // itself for an overlap.
             return firstTwoListedSwapped(
                 archiveOf({entry("one.txt", "first"), entry("two.txt", "second"),
                            entry("three.txt", "third")}));
         },
         {"one.txt", "two.txt", "three.txt"},
         true,
         0,
         "",
         {"out/one.txt", "out/two.txt", "out/three.txt"},
         {}},
        {"data run past the declared size",
         runsPastDeclaredSize,
         {"bomb.txt"},
         true,
         1,
         "past the declared size",
         {},
         {"out/bomb.txt"}},
        {"data stop short of the declared size",
         stopsShortOfDeclaredSize,
         {"short.txt"},
         true,
         1,
         "",
         {},
         {"out/short.txt"}},
        {"damaged deflate stream",
         [] {
             ZipEntry e = entry("damaged.txt", "what the stream should have held");
             e.method = 8;
             // The lowest three bits of 0x07 are set: one for the last block and two for block
             // type 3, which deflate reserves. Decoding has to fail at the very first block.
             e.packed = "\x07 a block of the reserved type";
             return archiveOf({e});
         },
         {"damaged.txt"},
         true,
         1,
         "bad data",
         {},
         {"out/damaged.txt"}},
        {"bad CRC",
         [] {
             ZipEntry e = entry("bad.txt", "content with a wrong CRC");
             // Data and size are right and only the checksum is not, so the fault shows once all
             // the data have been read. The finished content must still not appear under the
             // member's name.
             e.crc = 0x12345678;
             return archiveOf({e});
         },
         {"bad.txt"},
         true,
         1,
         "CRC",
         {},
         {"out/bad.txt"}},
        {"encrypted member",
         [] {
             ZipEntry e = entry("secret.txt", "ciphertext, supposedly");
             // Bit 0 of the flags marks a member as encrypted. The flag alone must lead to the
             // refusal, as the data here are plain text.
             e.flags = 0x0001;
             return archiveOf({e});
         },
         {"secret.txt"},
         true,
         1,
         "encrypted",
         {},
         {"out/secret.txt"}},
        {"method this libzip lacks (zstd)",
         [] { return withMethod(93); },
         {"packed.bin"},
         true,
         1,
         "not supported",
         {},
         {"out/packed.bin"}},
        {"method this libzip lacks (LZMA)",
         [] { return withMethod(14); },
         {"packed.bin"},
         true,
         1,
         "not supported",
         {},
         {"out/packed.bin"}},
        {"local header names another file",
         [] {
             ZipEntry e = entry("local.txt", "x");
             // The directory says "central.txt" and the local header "local.txt". The request uses
             // the directory's name, and the disagreement gives status 2, unlike the failures of
             // single members above.
             e.centralName = "central.txt";
             return archiveOf({e});
         },
         {"central.txt"},
         true,
         2,
         "inconsistent",
         {},
         {"out/central.txt"}},
        {"a member whose local header disagrees leaves the others readable",
         [] {
             // The same disagreement as in the row before, but the request names only the other
             // member, so it must not count against it.
             ZipEntry bad = entry("local.txt", "x");
             bad.centralName = "central.txt";
             return archiveOf({entry("good.txt", "sound"), bad});
         },
         {"good.txt"},
         true,
         0,
         "",
         {"out/good.txt"},
         {"out/central.txt"}},
        {"not a ZIP file",
         [] { return randomBytes(1000, 7); },
         {"a"},
         true,
         2,
         "not a ZIP",
         {},
         {}},
        {"truncated archive",
         [] { return archiveOf({entry("a.txt", sampleText(2000, 3))}).substr(0, 1000); },
         {"a.txt"},
         true,
         2,
         "",
         {},
         {"out/a.txt"}},
        {"entry count larger than the directory",
         [] {
             // The end record claims 9 entries and the directory holds one.
             return buildZip({entry("a.txt", "a")}, {{}, {}, false, 9});
         },
         {"a.txt"},
         true,
         2,
         "damaged",
         {},
         {"out/a.txt"}},
    };
    return table;
}

// Walks the whole test directory, so a temporary left outside the target is found too. Links to
// directories are not followed by this iterator.
bool holdsTemporaryFiles(const std::filesystem::path& dir) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.path().filename().string().starts_with(".kiri-unzip-")) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(Hostile, EachCaseIsRefusedOrContainedAndLeavesNothingBehind) {
    unzip::Session session;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.title);
        // A new directory for each row, so that no file or link of one row can satisfy or upset
        // the checks of the next.
        TempDir dir;
        writeFile(dir / "hostile.zip", c.archive());
        if (c.prepare) {
            c.prepare(dir.path());
        }
        unzip::CommandResult result = unzip::extractMembers(
            session, {dir / "hostile.zip", dir / "out", c.names, c.junkPaths, true});
        EXPECT_EQ(result.status, c.status) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        for (const auto& path : c.present) {
            // symlink_status looks at the name itself and not at what a link leads to. A link
            // counts as present even if its target is missing, and in the absent list below a
            // dangling link still counts as a failure.
            EXPECT_TRUE(std::filesystem::symlink_status(dir / path).type() !=
                        std::filesystem::file_type::not_found)
                << path;
        }
        for (const auto& path : c.absent) {
            EXPECT_EQ(std::filesystem::symlink_status(dir / path).type(),
                      std::filesystem::file_type::not_found)
                << path;
        }
        EXPECT_FALSE(holdsTemporaryFiles(dir.path()));
    }
}

TEST(Hostile, PlantedLinkIsReplacedAndItsTargetKept) {
    unzip::Session session;
    TempDir dir;
    writeFile(dir / "outside.txt", "untouched");
    std::filesystem::create_directories(dir / "out");
    std::filesystem::create_symlink("../outside.txt", dir / "out/victim");
    writeFile(dir / "a.zip", archiveOf({entry("victim", "member data")}));
    unzip::CommandResult result =
        unzip::runCommand(session, " -xv -o -j " + (dir / "a.zip").string() + "  " +
                                       (dir / "out").string() + "/ victim");
    ASSERT_EQ(result.status, 0) << result.output;
    // Asked before the content is read, because reading follows links: the right text could also
    // be seen through a link that was still there.
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "out/victim"));
    EXPECT_EQ(readFile(dir / "out/victim"), "member data");
    // Writing through the link would have put the member's data here.
    EXPECT_EQ(readFile(dir / "outside.txt"), "untouched");
}

TEST(Hostile, EveryTruncationAndByteFlipFailsCleanly) {
    unzip::Session session;
    // A plain file, a DOS entry with a backslash and a link, so that the damage reaches each of
    // these kinds.
    std::string good = archiveOf({entry("a.txt", sampleText(300, 1)), dosEntry("d\\b.txt", "b"),
                                  symlinkEntry("l", "a.txt")});
    TempDir dir;
    std::vector<std::string> damaged;
    // Cuts at every seventh length from 0, the empty file, and always short of the full size, so
    // the sound archive itself is not among them.
    for (std::size_t length = 0; length < good.size(); length += 7) {
        damaged.push_back(good.substr(0, length));
    }
    for (std::size_t pos = 0; pos < good.size(); pos += 3) {
        std::string flipped = good;
        // XOR with a value other than zero changes the byte whatever it was, so no copy ends up
        // equal to the sound archive.
        flipped[pos] = static_cast<char>(flipped[pos] ^ 0xA5);
        damaged.push_back(flipped);
    }
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        // A new name each time: the open archive is kept while a file is unchanged.
        std::filesystem::path archive = dir / ("d" + std::to_string(i) + ".zip");
        writeFile(archive, damaged[i]);
        unzip::CommandResult list =
            unzip::listArchive(session, archive, unzip::ListingStyle::Verbose);
        unzip::CommandResult all =
            unzip::extractMembers(session, {archive, dir / "out", {}, false, true});
        // A listing either works, as when only member data are hit, or fails for the archive as a
        // whole. Status 1 belongs to single members and must not come up here.
        EXPECT_TRUE(list.status == 0 || list.status == 2);
        // The status of the extraction is left open, since some changed bytes, such as those of a
        // time, do no harm to the data. What is required is that the run returns and says
        // something.
        EXPECT_FALSE(all.output.empty());
        EXPECT_FALSE(holdsTemporaryFiles(dir.path()));
    }
}
