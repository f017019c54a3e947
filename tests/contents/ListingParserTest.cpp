/*
 * Checks that LZH and ZIP listing text turns into entries, directory names and a longest line, and
 * that text which does not hold together is refused as a whole. Member records are formatted by
 * LzhListing or ZipListing, read by ParseListing, and the resulting listing is compared field by
 * field or handed to an EntryStore. An LZH parse needs the same argument string that was written
 * into the text, because its byte length decides where the heading and the members begin; Lzh()
 * keeps the two in step. The last two tests swap the hand-made text for the output of real
 * archiver runs, which ties the column layout built here to what those tools write.
 */
#include "contents/ListingParser.h"

#include "contents/EntryStore.h"
#include "lha/CommandInterpreter.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using kiri::app::ArchiveKind;
using namespace kiri::contents;

namespace {

// The defaults let a test give just a path and a size. Date and time are eight characters each
// because the columns after them are placed by width: a shorter value moves the rest of the line
// to the left. A directory is written as a path ending in "/" with size 0.
struct Member {
    std::string path;
    std::uint64_t size = 1000;
    std::string date = "24-05-01";
    std::string time = "12:34:56";
};

// Text that already fills the width comes back uncut, so a wide value pushes the rest of its line
// to the right; the comparison also keeps the unsigned subtraction from wrapping. "1234" at width
// 7 gets three blanks in front, while a 12-digit size at width 7 stays 12 characters.
std::string RightAligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// An LZH listing laid out as the library writes it: a first line naming the
// archive argument, 155 bytes of heading and separator, two lines per
// member, a separator and the totals line with the count before " files ".
std::string LzhListing(const std::string& argument, const std::vector<Member>& members,
                       std::optional<std::uint64_t> count = std::nullopt) {
    // An explicit count goes into the heading and the totals line without changing the member
    // lines, which is how a test builds a listing that claims more members than it holds.
    const std::uint64_t n = count.value_or(members.size());
    std::string text = "Listing of archive : " + argument + "\n";
    std::string heading = RightAligned(std::to_string(n), 10) + " files    Size    Packed  Ratio";
    // The count and titles take 41 columns, so this pads to 80 and cuts nothing. With its newline,
    // the 73 dashes and their newline that gives 80 + 1 + 73 + 1 = 155 bytes, the fixed distance
    // from the end of the first line to the first path.
    heading.resize(80, ' ');
    text += heading + "\n" + std::string(73, '-') + "\n";
    for (const Member& m : members) {
        text += m.path + "\n";
        // The fixed widths put the date at offset 42: 24 for the size, a blank, 9 for the packed
        // size, a blank, 6 for the ratio and a blank. Even a 12-digit size fits its field, so
        // unlike in a ZIP line the date does not move.
        text += RightAligned(std::to_string(m.size), 24) + " " + RightAligned("500", 9) + " " +
                " 50.0%" + " " + m.date + " " + m.time + " -rw-r--r-- -lh5- 1A2B\n";
    }
    text += std::string(73, '-') + "\n";
    text += RightAligned(std::to_string(n), 6) + " files       9999       500  50.0%\n";
    return text;
}

// A ZIP listing: two headings, one line per member (size ending at column 6,
// wider sizes pushing the line right), dashes, totals with the count at 22-29.
std::string ZipListing(const std::vector<Member>& members,
                       std::optional<std::uint64_t> count = std::nullopt, bool caret = true) {
    std::string text = " Length  Date      Time    Packed Method CRC       Name\n";
    text += "-------  --------  -----  ------- ------ --------  ----\n";
    for (const Member& m : members) {
        // With a size of up to seven digits the date starts at column 9 and the time at column 19.
        // Only hours and minutes are printed, so "12:34:56" becomes "12:34" and the seconds are
        // lost; ZIP tests therefore expect times ending in ":00". The "^" marks where the path
        // begins.
        text += RightAligned(std::to_string(m.size), 7) + "  " + m.date + "  " +
                m.time.substr(0, 5) + "      500 Defl:N 1a2b3c4d  " + (caret ? "^" : "") + m.path +
                "\n";
    }
    text += "-------                               -------\n";
    // Eight characters of total size and 14 blanks make 22, so a count right-aligned to eight ends
    // at column 29.
    text += "   99999" + std::string(14, ' ') +
            RightAligned(std::to_string(count.value_or(members.size())), 8) + " files\n";
    return text;
}

// The blank at the end belongs to the argument: it counts as one of the 19 bytes that must be
// passed over in the first line.
const std::string kArgument = "/home/user/arc.lzh ";

// Builds and parses with one and the same argument. Tests that need a wrong argument, a false
// count or damaged text call LzhListing and ParseListing themselves.
ListingResult Lzh(const std::vector<Member>& members) {
    return ParseListing(LzhListing(kArgument, members), ArchiveKind::Lzh,
                        QString::fromStdString(kArgument));
}

} // namespace

TEST(ListingParser, LzhEntryLineHasItsColumns) {
    const ListingResult result = Lzh({{"src/util/make.c", 1234}});
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.listing.entries.size(), 1u);
    const ArchiveEntry& e = result.listing.entries[0];
    // Column 0 holds "+" for a member inside a directory, 1-12 the name, 14-20 the size, 23-27 the
    // ratio, 30-37 the date, 40-47 the time, and the directory runs from 50 to the end. The line
    // shows upper case while Path() keeps the case of the archive.
    EXPECT_EQ(e.Line(),
              QStringLiteral("+MAKE    .C      1234  50.0%  24-05-01  12:34:56  SRC/UTIL/"));
    EXPECT_EQ(e.Path(), QStringLiteral("src/util/make.c"));
    EXPECT_EQ(EntryFileName(e), QStringLiteral("make.c"));
    EXPECT_EQ(EntryDateTime(e), QStringLiteral("24-05-01 12:34:56"));
    EXPECT_EQ(e.Line().mid(30, 8), QStringLiteral("24-05-01"));
    EXPECT_EQ(e.Line().mid(40, 8), QStringLiteral("12:34:56"));
    EXPECT_EQ(e.Line().mid(14, 7), QStringLiteral("   1234"));
    EXPECT_EQ(e.Size(), 1234);
    EXPECT_EQ(e.Directory(), QStringLiteral("SRC/UTIL/"));
    EXPECT_EQ(result.listing.directories, QStringList{QStringLiteral("SRC/UTIL/")});
    EXPECT_FALSE(result.listing.hasTopLevel);
}

TEST(ListingParser, ZipEntryLineHasItsColumns) {
    // The seconds are "00" here because ZipListing drops them, so another value could not come
    // back from the parse.
    const std::string text = ZipListing({{"Docs/Read Me.txt", 42, "99-12-31", "23:59:00"}});
    const ListingResult result = ParseListing(text, ArchiveKind::Zip, QStringLiteral("a.zip "));
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.listing.entries.size(), 1u);
    const ArchiveEntry& e = result.listing.entries[0];
    // A ZIP entry has no ratio column, which brings the date from column 30 to 24 and the time
    // from 40 to 34; the name and the size stay where an LZH entry has them.
    EXPECT_EQ(e.Line(), QStringLiteral("+READ ME .TXT      42   99-12-31  23:59:00  DOCS/"));
    EXPECT_EQ(e.Line().mid(24, 8), QStringLiteral("99-12-31"));
    EXPECT_EQ(e.Line().mid(34, 8), QStringLiteral("23:59:00"));
    EXPECT_TRUE(e.Ratio().isEmpty());
    EXPECT_EQ(e.Path(), QStringLiteral("Docs/Read Me.txt"));
}

// The expected names fit a cut to 12 screen cells made before the split at the first dot.
// "abcdefghi.txt" is cut to "abcdefghi.tx"; its stem then fills 8 cells and the 4 cells from the
// dot on hold ".TX ". "longfilename.txt" loses its dot in the cut and is laid out as one piece.
TEST(ListingParser, NamesAreLaidOutInEightDotThree) {
    struct Case {
        const char* path;
        const char16_t* name;
    } cases[] = {
        {"readme.first", u"README  .FIR"},
        {"abcdefghi.txt", u"ABCDEFGH.TX "},
        {"abcdefghij.txt", u"ABCDEFGH.T  "},
        {"longfilename.txt", u"LONGFILENAME"},
        {"a.b.c", u"A       .B.C"},
        {"makefile", u"MAKEFILE    "},
        {".profile", u"        .PRO"},
        {"漢字.txt", u"漢字    .TXT"},
        // 12 cells of a full-width name; a character straddling a column end
        // becomes a blank instead of half a character.
        {"日本語のファイル名.txt", u"日本語のファ"},
        {"abcdefg漢.txt", u"ABCDEFG .TX "},
        {"abcdefghijk漢", u"ABCDEFGHIJK "},
        {"ｶﾀｶﾅ.doc", u"ｶﾀｶﾅ    .DOC"},
    };
    for (const Case& c : cases) {
        const ListingResult result = Lzh({{c.path}});
        ASSERT_TRUE(result.ok) << c.path;
        ASSERT_EQ(result.listing.entries.size(), 1u) << c.path;
        const ArchiveEntry& e = result.listing.entries[0];
        // In "abcdefg漢.txt" the wide character would take cells 8 and 9 of a stem that ends at 8,
        // so a blank fills the eighth cell and the dot keeps its place.
        EXPECT_EQ(e.Name(), QString::fromUtf16(c.name)) << c.path;
        EXPECT_EQ(DisplayWidth(e.Name()), 12) << c.path;
        // The later columns stay in place on the screen.
        EXPECT_EQ(DisplayWidth(QStringView(e.Line()).left(e.DateColumn())), 30) << c.path;
    }
}

TEST(ListingParser, SkipsEmptyFilesAndDirectoriesButKeepsTheirDirectories) {
    // Five members leave one entry, since a size of 0 drops a line whether it stands for a
    // directory or an empty file. The dropped ones still count for the directory box: "empty.txt"
    // alone brings "[NoDirectory]", and "tools/zero.dat" brings "TOOLS/".
    const ListingResult result = Lzh({{"empty.txt", 0},
                                      {"docs/", 0},
                                      {"src/lib/", 0},
                                      {"src/main.c", 10},
                                      {"tools/zero.dat", 0}});
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.listing.EntryCount, 1);
    ASSERT_EQ(result.listing.entries.size(), 1u);
    EXPECT_EQ(result.listing.entries[0].Path(), QStringLiteral("src/main.c"));
    EXPECT_TRUE(result.listing.hasTopLevel);
    EXPECT_EQ(result.listing.directories,
              (QStringList{QStringLiteral("[NoDirectory]"), QStringLiteral("DOCS/"),
                           QStringLiteral("SRC/"), QStringLiteral("SRC/LIB/"),
                           QStringLiteral("TOOLS/")}));
}

TEST(ListingParser, DirectoryBoxHoldsDistinctDirectoriesInOrder) {
    // The third case departs from plain byte order twice: "_" sorts before "1", and "/" before
    // "-", which puts "A/C/" ahead of "A-B/". "b/1" and "B/3" fold to the same "B/", so seven
    // members give six directories.
    struct Case {
        std::vector<Member> members;
        QStringList directories;
    } cases[] = {
        // Only directories and empty files: no lines, but the directories.
        {{{"a/", 0}, {"a/b/", 0}, {"a/b/z", 0}}, {"A/", "A/B/"}},
        {{{"top", 0}, {"x/", 0}}, {"[NoDirectory]", "X/"}},
        // Members all in directories: no "[NoDirectory]"; duplicates once;
        // symbols before digits before letters; case folded to upper.
        // "/" first of all, so a directory comes just before its subdirectories.
        {{{"b/1", 5}, {"a/2", 5}, {"B/3", 5}, {"1/x", 5}, {"_/y", 5}, {"a-b/z", 5}, {"a/c/d", 5}},
         {"_/", "1/", "A/", "A/C/", "A-B/", "B/"}},
    };
    for (const Case& c : cases) {
        const ListingResult result = Lzh(c.members);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.listing.directories, c.directories);
    }
    // Listing twice gives the same box: it is rebuilt, not merged.
    EXPECT_EQ(Lzh(cases[2].members).listing.directories, cases[2].directories);
}

TEST(ListingParser, WideSizesAndCountsAreKept) {
    const std::uint64_t big = 123456789012ull; // wider than 7 digits
    const ListingResult result = Lzh({{"big.iso", big}, {"b/small", 7}});
    ASSERT_TRUE(result.ok);
    const ArchiveEntry& e = result.listing.entries[0];
    // The value needs more than 32 bits, so a narrower integer anywhere between the text and
    // Size() would show up here.
    EXPECT_EQ(e.Size(), static_cast<qint64>(big));
    EXPECT_EQ(e.SizeText(), QStringLiteral("123456789012"));
    EXPECT_EQ(e.Date(), QStringLiteral("24-05-01"));
    EXPECT_EQ(e.Time(), QStringLiteral("12:34:56"));
    // The 12-digit size makes the first line longer than that of "b/small", although the other
    // entry has a directory to show and this one has none.
    EXPECT_EQ(result.listing.longestLine, e.Line());

    // Twelve digits in a field of seven move the rest of the ZIP line five columns to the right,
    // so date, time and path must be found relative to the end of the size.
    const std::string zip = ZipListing({{"dvd.img", big, "01-02-03", "04:05:00"}});
    const ListingResult zipResult = ParseListing(zip, ArchiveKind::Zip, QStringLiteral("a.zip "));
    ASSERT_TRUE(zipResult.ok);
    EXPECT_EQ(zipResult.listing.entries[0].Size(), static_cast<qint64>(big));
    EXPECT_EQ(EntryDateTime(zipResult.listing.entries[0]), QStringLiteral("01-02-03 04:05:00"));
    EXPECT_EQ(zipResult.listing.entries[0].Path(), QStringLiteral("dvd.img"));

    // More than 9999 members, in both layouts.
    std::vector<Member> many;
    // Sizes start at 1 because a member of size 0 would be left out and the entry count would fall
    // short of 12345. The remainder by 7 spreads the members over exactly seven directories.
    for (int i = 0; i < 12345; ++i) {
        many.push_back({"d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt",
                        static_cast<std::uint64_t>(i + 1)});
    }
    const ListingResult lzhMany = Lzh(many);
    ASSERT_TRUE(lzhMany.ok);
    EXPECT_EQ(lzhMany.listing.EntryCount, 12345);
    EXPECT_EQ(lzhMany.listing.directories.size(), 7);
    const ListingResult zipMany = ParseListing(ZipListing(many), ArchiveKind::Zip, QString());
    ASSERT_TRUE(zipMany.ok);
    EXPECT_EQ(zipMany.listing.EntryCount, 12345);
}

TEST(ListingParser, ALargeListingReadsAsOneWhole) {
    // Enough members to be read in parts: what only late members bring (a
    // top-level member, a directory that sorts first, the longest line, a
    // line as long after it) counts as it does in one pass.
    std::vector<Member> members;
    // Every fifth member has size 0 and yields no entry, so entries and members do not share an
    // index. That is why the expected paths are collected separately below.
    for (int i = 0; i < 60000; ++i) {
        members.push_back({"d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".txt",
                           static_cast<std::uint64_t>(i % 5)});
    }
    // Indexes 41000 and 50000 had size 0 before, while the last two did not, so the replacements
    // add two entries: 48000 become 48002. The two long paths differ only in "first" and "later",
    // which are equally long.
    members[41000] = {"zz/longer/than/the/rest/first.txt", 3};
    members[50000] = {"zz/longer/than/the/rest/later.txt", 3};
    members[59998] = {"top.txt", 9};
    members[59999] = {"0first/x.c", 7};
    const ListingResult result = Lzh(members);
    ASSERT_TRUE(result.ok);
    std::vector<std::string> expected;
    for (const Member& m : members) {
        if (m.size != 0) {
            expected.push_back(m.path);
        }
    }
    // This has to be an ASSERT, because the loop below indexes the entries up to the expected
    // size.
    ASSERT_EQ(result.listing.entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(result.listing.entries[i].Path().toStdString(), expected[i]) << i;
    }
    EXPECT_EQ(result.listing.directories, (QStringList{"[NoDirectory]", "0FIRST/", "D0/", "D1/",
                                                       "D2/", "ZZ/LONGER/THAN/THE/REST/"}));
    EXPECT_TRUE(result.listing.longestLine.endsWith(u"ZZ/LONGER/THAN/THE/REST/"));
    // Both long lines end in the same directory, so only the start tells them apart: on a tie the
    // earlier line must stay the longest.
    EXPECT_TRUE(result.listing.longestLine.startsWith(u"+FIRST"));

    // One bad member late in the listing fails the whole of it.
    std::string text = LzhListing(kArgument, members);
    // The replacement is as long as the original, so no column or line moves and the date
    // separators are all that is wrong. rfind picks the last member's date, after 59999 good ones.
    text.replace(text.rfind("24-05-01"), 8, "24/05/01");
    EXPECT_FALSE(ParseListing(text, ArchiveKind::Lzh, QString::fromStdString(kArgument)).ok);
}

TEST(ListingParser, ArchiveArgumentAndMemberNamesCannotMisleadTheCount) {
    // The argument is measured in bytes as it stood in the command, quotes
    // included; a path holding "files " is neither the count nor a marker.
    const std::string argument = "\"/home/me/old files /書庫.lzh\" ";
    // The second path has a number right before " files ", so a search through the whole text
    // could read a count of 7 where the totals line says 2. The argument holds "files " too, ahead
    // of both. In bytes it is 33 long but only 29 characters, because each of its two kanji takes
    // three bytes in UTF-8.
    const std::vector<Member> members = {{"my files .txt", 3}, {"x/7 files here", 4}};
    const ListingResult result = ParseListing(LzhListing(argument, members), ArchiveKind::Lzh,
                                              QString::fromStdString(argument));
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    ASSERT_EQ(result.listing.entries.size(), 2u);
    EXPECT_EQ(result.listing.entries[1].Path(), QStringLiteral("x/7 files here"));

    // A ZIP line without "^" takes the whole line as the path.
    const ListingResult zip =
        ParseListing(ZipListing({{"plain", 9}}, std::nullopt, false), ArchiveKind::Zip, QString());
    ASSERT_TRUE(zip.ok);
    EXPECT_TRUE(zip.listing.entries[0].Path().endsWith(QStringLiteral("1a2b3c4d  plain")));
}

TEST(ListingParser, ListingsThatDoNotHoldTogetherFail) {
    const std::vector<Member> two = {{"a.txt", 1}, {"b/c.txt", 2}};
    const std::string good = LzhListing(kArgument, two);
    std::string noMarker = good;
    // The search starts over after each replacement and ends because "filez " no longer matches.
    // Both the heading and the totals line lose their marker, with their lengths unchanged.
    for (std::size_t at; (at = noMarker.find("files ")) != std::string::npos;) {
        noMarker.replace(at, 6, "filez ");
    }
    std::string badDate = good;
    badDate.replace(badDate.find("24-05-01"), 8, "24/05/01");
    std::string badSize = good;
    // The pattern of six blanks, "1" and a blank first matches the size of "a.txt"; its
    // replacement is also eight characters, so the columns stay where they were.
    badSize.replace(badSize.find("      1 "), 8, "      x ");
    // Each text breaks one rule. The first 100 bytes end inside the heading, as the first line
    // takes 41 and the heading 155 more. Four billion does not fit a signed 32-bit count and would
    // be a ruinous amount to reserve in advance. "/x.lzh " is 12 bytes shorter than kArgument, so
    // the parser starts reading at the wrong place.
    const std::vector<std::pair<const char*, std::string>> lzhCases = {
        {"empty", ""},
        {"header only", good.substr(0, 100)},
        {"count above the members", LzhListing(kArgument, two, 3)},
        {"count far above the members", LzhListing(kArgument, two, 4000000000ull)},
        {"no files marker", noMarker},
        {"date not where it belongs", badDate},
        {"size not a number", badSize},
        {"overlong path line", LzhListing(kArgument, {{std::string(70000, 'a'), 5}})},
        {"wrong archive argument length", LzhListing("/x.lzh ", two)},
        {"lines cut short", good.substr(0, good.find("-lh5-"))},
    };
    for (const auto& [name, text] : lzhCases) {
        const ListingResult result =
            ParseListing(text, ArchiveKind::Lzh, QString::fromStdString(kArgument));
        EXPECT_FALSE(result.ok) << name;
        EXPECT_EQ(result.message, QStringLiteral("LHAのファイルではありません")) << name;
        // A failure leaves no entries behind, not even those read before the bad spot, so a caller
        // never gets a partial list.
        EXPECT_TRUE(result.listing.entries.empty()) << name;
    }

    const std::string goodZip = ZipListing(two);
    std::string noDash = goodZip;
    // This changes the dates as well as the separator lines, so no "-" is left anywhere in the
    // text.
    std::replace(noDash.begin(), noDash.end(), '-', '=');
    // The short member line has a date of five characters instead of eight, which pulls its time
    // and path three columns to the left.
    const std::vector<std::pair<const char*, std::string>> zipCases = {
        {"empty", ""},
        {"no dash", noDash},
        {"count above the members", ZipListing(two, 3)},
        {"totals line missing", goodZip.substr(0, goodZip.rfind("   99999"))},
        {"member line too short", ZipListing({{"x", 5, "24-05", "12:00"}})},
    };
    for (const auto& [name, text] : zipCases) {
        const ListingResult result = ParseListing(text, ArchiveKind::Zip, QString());
        EXPECT_FALSE(result.ok) << name;
        EXPECT_EQ(result.message, QStringLiteral("ZIPのファイルではありません")) << name;
    }

    // The text is the undamaged listing, so the 2 beside it is what must make the result fail: a
    // run that ended badly is not parsed for what it printed.
    kiri::app::ArchiverRun failedRun{2, good};
    EXPECT_FALSE(ParseListing(failedRun, ArchiveKind::Lzh, QString::fromStdString(kArgument)).ok);
    EXPECT_EQ(ListingFailureTitle(), QStringLiteral("ファイルを開く"));
}

TEST(ListingParser, EveryTruncationIsHandled) {
    // Whatever byte a listing is cut at, the parser fails or returns whole
    // members; it never reads past the text (run under a sanitizer to see).
    const std::string lzh = LzhListing(kArgument, {{"a/b.txt", 1}, {"c.txt", 2}});
    for (std::size_t n = 0; n < lzh.size(); ++n) {
        const std::string cut = lzh.substr(0, n);
        const ListingResult result =
            ParseListing(cut, ArchiveKind::Lzh, QString::fromStdString(kArgument));
        // Success is allowed, since a cut behind the totals count takes away nothing the parse
        // needs. What must not happen is success with one member or none.
        if (result.ok) {
            EXPECT_EQ(result.listing.entries.size(), 2u) << n;
        }
    }
    const std::string zip = ZipListing({{"a/b.txt", 1}, {"c.txt", 2}});
    for (std::size_t n = 0; n < zip.size(); ++n) {
        const ListingResult result = ParseListing(zip.substr(0, n), ArchiveKind::Zip, QString());
        if (result.ok) {
            EXPECT_EQ(result.listing.entries.size(), 2u) << n;
        }
    }
}

TEST(EntryStore, FiltersByExactDirectory) {
    EntryStore store;
    // "SRC/" must give 20 + 40 = 60 bytes: the 30 of "src/lib/b.c" belong to "SRC/LIB/" and are
    // not counted for the parent. All four together give 100.
    store.Replace(
        Lzh({{"top.c", 10}, {"src/a.c", 20}, {"src/lib/b.c", 30}, {"src/c.c", 40}}).listing);
    EXPECT_EQ(store.EntryCount(), 4);
    const auto src = store.DirectoryEntries(u"SRC/");
    ASSERT_EQ(src.size(), 2u);
    EXPECT_EQ(src[0]->Path(), QStringLiteral("src/a.c"));
    EXPECT_EQ(src[1]->Path(), QStringLiteral("src/c.c"));
    EXPECT_EQ(EntryStore::TotalBytes(src), 60);
    // Members without a directory are asked for by kNoDirectory, as they have no directory text of
    // their own to match.
    const auto top = store.DirectoryEntries(kNoDirectory);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]->Path(), QStringLiteral("top.c"));
    EXPECT_TRUE(store.DirectoryEntries(u"NOWHERE/").empty());
    EXPECT_EQ(EntryStore::TotalBytes(store.AllEntries()), 100);
    store.Clear();
    EXPECT_EQ(store.EntryCount(), 0);
    EXPECT_TRUE(store.Directories().isEmpty());
}

TEST(ListingParser, ReadsTheLibrarysOwnListing) {
    kiri::test::TempDir dir;
    kiri::test::makeTree(dir.path(), {{"src/util/make.c", "int main;\n"},
                                      {"README.TXT", std::string(5000, 'r')},
                                      {"empty.dat", ""},
                                      {"日本語/文書.txt", "こんにちは"}});
    kiri::lha::Session session;
    const auto add = kiri::lha::runCommand(
        session, "a -x -r2 test.lzh src README.TXT empty.dat 日本語", dir.path());
    ASSERT_EQ(add.status, 0) << add.output;
    // The path is absolute because the listing command below is run without a directory. The same
    // string, closing blank included, goes into the command and into ParseListing, so its length
    // matches what the first line repeats.
    const std::string argument = (dir.path() / "test.lzh").string() + " ";
    const auto list = kiri::lha::runCommand(session, "l -x " + argument);
    ASSERT_EQ(list.status, 0) << list.output;

    const ListingResult result =
        ParseListing(list.output, ArchiveKind::Lzh, QString::fromStdString(argument));
    ASSERT_TRUE(result.ok) << list.output;
    QStringList paths;
    for (const ArchiveEntry& e : result.listing.entries) {
        paths << e.Path();
    }
    // Sorting frees the comparison from the order in which the members were stored. "empty.dat" is
    // in the archive but has size 0, so three paths remain of four files.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{QStringLiteral("README.TXT"), QStringLiteral("src/util/make.c"),
                                  QStringLiteral("日本語/文書.txt")}));
    // The loop looks the entry up by path because its position is not fixed; the comparison above
    // has already made sure that it is there. Its line starts with a blank where a member inside a
    // directory has "+".
    for (const ArchiveEntry& e : result.listing.entries) {
        if (e.Path() == QStringLiteral("README.TXT")) {
            EXPECT_EQ(e.Size(), 5000);
            EXPECT_TRUE(e.Line().startsWith(QStringLiteral(" README  .TXT    5000 ")));
        }
    }
    EXPECT_TRUE(result.listing.directories.contains(QStringLiteral("SRC/UTIL/")));
    EXPECT_TRUE(result.listing.directories.contains(QStringLiteral("日本語/")));
    EXPECT_EQ(result.listing.directories.front(), QStringLiteral("[NoDirectory]"));
}

TEST(ListingParser, ReadsTheZipModulesOwnListing) {
    KIRI_REQUIRE_PROGRAM("zip");
    const auto tool = kiri::test::builtProgram("kiri-unzip");
    if (!std::filesystem::exists(tool)) {
        GTEST_SKIP() << "kiri-unzip is not built";
    }
    kiri::test::TempDir dir;
    kiri::test::makeTree(dir.path(), {{"Docs/sub/Read Me.txt", "hello\n"},
                                      {"big.bin", kiri::test::randomBytes(20000, 1)},
                                      {"empty.txt", ""}});
    const auto zip =
        kiri::test::runProcess({"zip", "-qr", "t.zip", "Docs", "big.bin", "empty.txt"}, dir.path());
    ASSERT_EQ(zip.exitCode, 0) << zip.err;
    const auto list = kiri::test::runProcess({tool.string(), "-lv", "t.zip"}, dir.path());
    ASSERT_EQ(list.exitCode, 0) << list.err;

    const ListingResult result = ParseListing(list.out, ArchiveKind::Zip, QStringLiteral("t.zip "));
    ASSERT_TRUE(result.ok) << list.out;
    // "empty.txt" and the stored directories have size 0 and give no lines. The two entries left
    // are in the order of the zip command, so the indexes below are fixed.
    ASSERT_EQ(result.listing.entries.size(), 2u) << list.out;
    EXPECT_EQ(result.listing.entries[0].Path(), QStringLiteral("Docs/sub/Read Me.txt"));
    EXPECT_EQ(result.listing.entries[0].Name(), QStringLiteral("READ ME .TXT"));
    EXPECT_EQ(result.listing.entries[1].Size(), 20000);
    EXPECT_TRUE(result.listing.entries[1].Time().endsWith(QStringLiteral(":00")));
    // No file lies directly in "Docs"; "DOCS/" comes from the directory entries that zip stores
    // when it runs with -r.
    EXPECT_EQ(result.listing.directories,
              (QStringList{QStringLiteral("[NoDirectory]"), QStringLiteral("DOCS/"),
                           QStringLiteral("DOCS/SUB/")}));
}
