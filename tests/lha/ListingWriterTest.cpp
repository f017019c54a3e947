/*
 * Checks the text listing byte for byte and column for column, because a program that reads it
 * finds its fields by position. fileMember supplies members with known values, and
 * parseLikeTheApplication reads a whole listing back the way that program does. Other tests call
 * the line and field functions directly with extreme numbers, mode bits and links. The ratio text
 * is compared with printf over several hundred thousand pairs. The times expected here hold only
 * in the time zone that the fixture sets before each test.
 */
#include "lha/command/ListingWriter.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using namespace kiri::lha;

namespace {

class ListingWriterTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Asia/Tokyo", 1);
        // Makes the C library take up the new TZ value; listing times are local, so without a
        // fixed zone the expected text would depend on the machine.
        tzset();
    }
};

Member fileMember(std::string path, std::uint64_t original, std::uint64_t packed) {
    Member member;
    member.path = std::move(path);
    member.method = "-lh5-";
    member.originalSize = original;
    member.compressedSize = packed;
    member.crc = 0x1A2B;
    member.mtime = 1709264096; // 2024-03-01 12:34:56 in Tokyo
    member.unixMode = 0100644;
    return member;
}

// What the application's parser reads: the count from the first "files ",
// then from 177 + L pairs of lines with fields at fixed columns.
struct ParsedEntry {
    // Raw text with its padding, so the tests also see how a value is aligned: a size of 10 is "
    // 10".
    std::string path, size, ratio, date, time;
};

std::vector<ParsedEntry> parseLikeTheApplication(const std::string& listing, std::size_t L,
                                                 int* count) {
    // The heading's count is right-aligned and ends one space before this word, so the four
    // characters from files - 5 hold its last four digits; stoi skips the leading spaces.
    const std::size_t files = listing.find("files ");
    *count = std::stoi(listing.substr(files - 5, 4));
    std::vector<ParsedEntry> entries;
    // The first line is 21 characters of text, L bytes of argument and a newline; the heading and
    // its rule add 155. 21 + L + 1 + 155 is 177 + L.
    std::size_t pos = 177 + L;
    for (int i = 0; i < *count; ++i) {
        const std::size_t pathEnd = listing.find('\n', pos);
        const std::size_t infoEnd = listing.find('\n', pathEnd + 1);
        // Size fills columns 17 to 23, ratio 35 to 40, date 42 to 49 and time 51 to 58. The packed
        // size, between size and ratio, is not read.
        const std::string info = listing.substr(pathEnd + 1, infoEnd - pathEnd - 1);
        entries.push_back({listing.substr(pos, pathEnd - pos), info.substr(17, 7),
                           info.substr(35, 6), info.substr(42, 8), info.substr(51, 8)});
        pos = infoEnd + 1;
    }
    return entries;
}

// Pins the complete output, spaces and rules included. The directory has no original size, which
// must give 0.0% and not a division by zero; 567 of 1234 is 45.95 and a little less, so 45.9%.
TEST_F(ListingWriterTest, ExactBytesOfASmallListing) {
    Member directory;
    directory.path = "src/";
    directory.type = MemberType::Directory;
    directory.method = "-lhd-";
    directory.mtime = 1709264096;
    directory.unixMode = 040755;
    const std::vector<Member> members = {fileMember("a.txt", 1234, 567), directory};
    const std::string expected =
        "Listing of archive : a.lzh \n"
        "         2 files    Size    Packed  Ratio Date     Time     Attributes Method CRC\n" +
        std::string(72, '-') + "\n" +
        "a.txt\n"
        "                    1234       567  45.9% 24-03-01 12:34:56 -rw-r--r-- -lh5- 1A2B\n"
        "src/\n"
        "                       0         0   0.0% 24-03-01 12:34:56 drwxr-xr-x -lhd- 0000\n" +
        std::string(72, '-') + "\n" + "     2 files        1234       567  45.9%\n";
    EXPECT_EQ(ListingWriter().write("a.lzh ", members), expected);
}

TEST_F(ListingWriterTest, FirstMemberAt177PlusTheArchiveArgument) {
    const std::vector<Member> members = {fileMember("docs/日本語.txt", 10, 10)};
    for (const std::string argument :
         {"a.lzh ", "\"/tmp/my docs/a.lzh\" ", "/home/ユーザー/書庫.lzh ", "x "}) {
        const std::string listing = ListingWriter().write(argument, members);
        // Counted in bytes, not characters: 書庫 adds six. The 19 below is likewise the byte length
        // of the path line: 5 for "docs/", 9 for three characters, 4 for ".txt" and the newline.
        const std::size_t L = argument.size();
        EXPECT_EQ(listing.compare(177 + L, 19, "docs/日本語.txt\n"), 0) << argument;
        int count = 0;
        const auto entries = parseLikeTheApplication(listing, L, &count);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(entries[0].path, "docs/日本語.txt");
        EXPECT_EQ(entries[0].size, "     10");
        EXPECT_EQ(entries[0].ratio, "100.0%");
        EXPECT_EQ(entries[0].date, "24-03-01");
        EXPECT_EQ(entries[0].time, "12:34:56");
    }
}

// The first member's name contains "files " too, but the heading comes before it, so the first
// match is still the count.
TEST_F(ListingWriterTest, MemberNamedWithFilesDoesNotFoolTheCount) {
    std::vector<Member> members = {fileMember("my files .txt", 1, 1), fileMember("b", 2, 2),
                                   fileMember("c", 3, 3)};
    const std::string listing = ListingWriter().write("a.lzh ", members);
    int count = 0;
    const auto entries = parseLikeTheApplication(listing, 6, &count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(entries[0].path, "my files .txt");
    // The third entry is right only if the parser stayed in step over all the pairs of lines
    // before it.
    EXPECT_EQ(entries[2].size, "      3");
}

TEST_F(ListingWriterTest, WideNumbersGrowLeftAndLaterColumnsStay) {
    const ListingWriter writer;
    // Seven and nine digits fill the two size columns exactly, the widest values that need no
    // special handling.
    const std::string seven = writer.informationLine(fileMember("m", 1234567, 123456789));
    EXPECT_EQ(seven.substr(17, 7), "1234567");
    EXPECT_EQ(seven.substr(25, 9), "123456789");

    // A size past seven digits grows to the left; a packed size past nine
    // digits is shown in KiB, so that every later column stays.
    const std::string wide =
        writer.informationLine(fileMember("big", 12345678901ull, 9876543210ull));
    // 9876543210 / 1024 is 9645061.7, rounded to 9645062K. The eleven digits of the original size
    // start at column 13, and the ratio still ends at column 40.
    EXPECT_EQ(wide.substr(0, 41), "             12345678901  9645062K  80.0%") << wide;
    EXPECT_EQ(wide.substr(42, 8), "24-03-01");
    EXPECT_EQ(wide.substr(51, 8), "12:34:56");
    // The largest 64-bit value has 20 digits and starts at column 4. Its packed size needs a
    // larger unit to fit: just under 2^64 bytes rounds to 2^24 = 16777216T.
    const std::string widest = writer.informationLine(
        fileMember("huge", 18446744073709551615ull, 18446744073709551615ull));
    EXPECT_EQ(widest.substr(4, 20), "18446744073709551615");
    EXPECT_EQ(widest.substr(24, 17), " 16777216T 100.0%");

    // Ratios over 999.9% keep six characters.
    EXPECT_EQ(ListingWriter::ratioText(1, 30), " 3000%");
    EXPECT_EQ(ListingWriter::ratioText(0, 0), "  0.0%");

    // The totals line has six columns for its count, so six digits fill them and "files " stays in
    // place.
    const std::string totals = ListingWriter::totalsLine(123456, 1, 1);
    const std::size_t files = totals.find("files ");
    EXPECT_EQ(totals.substr(files - 7, 7), "123456 ");
}

TEST_F(ListingWriterTest, RatioIsPrintfOfTheRatioForEveryPair) {
    // The listing has always shown printf's "%5.1f%%" of the double ratio;
    // whatever way it is computed, the text must stay that one.
    const auto printed = [](std::uint64_t original, std::uint64_t packed) {
        const double ratio =
            original == 0 ? 0.0
                          : static_cast<double>(packed) * 100.0 / static_cast<double>(original);
        char buffer[32];
        // From 999.95 on, one decimal would round to 1000.0% and take seven characters. The pair
        // {2000, 19999} sits on this limit and gives " 1000%".
        if (ratio < 999.95) {
            std::snprintf(buffer, sizeof buffer, "%5.1f%%", ratio);
        } else if (ratio < 99999.5) {
            std::snprintf(buffer, sizeof buffer, "%5.0f%%", ratio);
        } else {
            // The cap keeps the field at six characters however large the ratio: 99999 of 10 is
            // 999990% and shows as 99999%.
            return std::string("99999%");
        }
        return std::string(buffer);
    };
    // Hand-picked limits: {400, 1} is 0.25, an exact tie that printf rounds to even, 0.2; the
    // pairs at 999.95 switch the format; those around 2^38 and above are where integer arithmetic
    // could overflow.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs = {
        {400, 1},
        {8, 3},
        {40, 1},
        {200, 199},
        {2000, 19999},
        {20000, 199990},
        {1, 9},
        {10, 99999},
        {10000, 99995},
        {3, 2},
        {7, 0},
        {0, 5},
        {1u << 30, (1u << 30) - 1},
        {(1ull << 38) - 1, 12345},
        {1ull << 38, 3},
        {(1ull << 40) + 7, 1ull << 40},
        {~0ull, ~0ull},
    };
    // Every small pair, ties between two tenths among them.
    for (std::uint64_t original = 1; original <= 400; ++original) {
        for (std::uint64_t packed = 0; packed <= 4 * original + 2; ++packed) {
            pairs.emplace_back(original, packed);
        }
    }
    // Pairs of every size.
    std::uint64_t state = 88172645463325252ull;
    // A xorshift generator with a fixed start, so each run tests the same pairs. The state must
    // not be 0, which would stay 0 for good.
    const auto random = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 200000; ++i) {
        // The random shift of 0 to 63 spreads the originals over all magnitudes; unshifted values
        // would nearly all be huge.
        const std::uint64_t original = random() >> (random() % 64);
        const std::uint64_t packed = original / (1 + random() % 4) + random() % 1000;
        pairs.emplace_back(original, packed);
    }
    for (const auto& [original, packed] : pairs) {
        // Stops at the first mismatch, since a wrong rule could otherwise print a message for
        // every pair.
        ASSERT_EQ(ListingWriter::ratioText(original, packed), printed(original, packed))
            << original << " " << packed;
    }
}

TEST_F(ListingWriterTest, DetailedLineKeepsTheColumnsAndAddsLevelOwnerAndLink) {
    Member link = fileMember("docs/latest", 0, 0);
    link.type = MemberType::Symlink;
    link.method = "-lhd-";
    link.linkTarget = "v2/readme.txt";
    link.unixMode = 0120777;
    link.level = 2;
    link.osId = 'U';
    link.uid = 1000;
    link.gid = 100;
    link.userName = "kiri";
    const std::string line = ListingWriter(true).informationLine(link);
    EXPECT_EQ(line.substr(42, 17), "24-03-01 12:34:56");
    // The owner shows as the user name when there is one and the group, which has no name here, as
    // its number: kiri/100. All that the detailed form adds comes after the CRC, so the plain line
    // is the same up to there.
    EXPECT_EQ(line.substr(60), "lrwxrwxrwx -lhd- 1A2B L2 U kiri/100 -> v2/readme.txt\n");
    EXPECT_EQ(ListingWriter().informationLine(link).substr(60), "lrwxrwxrwx -lhd- 1A2B\n");
}

// Stored set-id and sticky bits show as ls shows them (extraction drops them).
TEST_F(ListingWriterTest, AttributesShowSetIdAndStickyBits) {
    const std::pair<std::uint16_t, const char*> cases[] = {{0104755, "-rwsr-xr-x"},
                                                           {0102640, "-rw-r-S---"},
                                                           {041777, "drwxrwxrwt"},
                                                           {041770, "drwxrwx--T"}};
    // A capital S or T means the matching execute bit is off: 02640 has no group execute. The
    // leading d comes from the mode bits, as the member's type is never set here.
    for (const auto& [mode, text] : cases) {
        Member m = fileMember("f", 1, 1);
        m.unixMode = mode;
        EXPECT_EQ(ListingWriter::attributeText(m), text) << std::oct << mode;
    }
}

TEST_F(ListingWriterTest, HeadingSizeIsFixedWhateverTheCount) {
    // The last count has ten digits and fills columns 0 to 9, so "files " still starts at 11. The
    // parser's fixed start at 177 + L relies on this size.
    for (const std::uint64_t count : {0ull, 7ull, 99999ull, 1234567890ull}) {
        const std::string heading = ListingWriter::headingLines(count);
        EXPECT_EQ(heading.size(), 155u) << count;
        EXPECT_EQ(heading.find("files "), 11u);
    }
}

} // namespace
