// The "-lv" listing of archives written by Info-ZIP zip, 7z and bsdtar, and
// of hand-made ones with code page 932 and 437 names, read back the way the
// window's listing parser reads it: fixed columns, the path after the first
// "^", the count two characters after the last "-".

#include "ZipBuilder.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "unzip/Command.h"
#include "unzip/Session.h"

#include <ctime>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <sys/time.h>

using namespace kiri;
using namespace kiri::test;

namespace {

struct ListedMember {
    std::string size, date, time, path;
};

struct ReadListing {
    std::vector<ListedMember> members;
    long count = -1;
};

// Reads a listing with the parser's rules; a size wider than its seven
// columns moves the rest of its line right.
ReadListing readAsTheWindowDoes(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        lines.push_back(text.substr(pos, end - pos));
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    ReadListing listing;
    std::size_t lastDash = text.rfind('-');
    EXPECT_NE(lastDash, std::string::npos);
    std::string totals = text.substr(lastDash + 2);
    EXPECT_GE(totals.size(), 30u) << totals;
    listing.count = std::stol(totals.substr(22, 8));
    for (long i = 0; i < listing.count && 2 + i < static_cast<long>(lines.size()); ++i) {
        const std::string& line = lines[2 + i];
        std::size_t sizeEnd = line.find_first_not_of(' ');
        sizeEnd = line.find(' ', sizeEnd);
        std::size_t shift = sizeEnd > 7 ? sizeEnd - 7 : 0;
        std::size_t caret = line.find('^');
        listing.members.push_back({line.substr(0, 7 + shift), line.substr(9 + shift, 8),
                                   line.substr(19 + shift, 5),
                                   caret == std::string::npos ? line : line.substr(caret + 1)});
        EXPECT_EQ(line.substr(7 + shift, 2), "  ") << line;
        EXPECT_EQ(line.substr(17 + shift, 2), "  ") << line;
    }
    return listing;
}

std::string trimmed(const std::string& text) {
    std::size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? "" : text.substr(start);
}

// 2024-01-31 09:05:30 local time.
std::time_t fixedTime() {
    std::tm tm{};
    tm.tm_year = 124, tm.tm_mon = 0, tm.tm_mday = 31, tm.tm_hour = 9, tm.tm_min = 5;
    tm.tm_sec = 30, tm.tm_isdst = -1;
    return std::mktime(&tm);
}

void setTime(const std::filesystem::path& path, std::time_t time) {
    struct timeval times[2] = {{time, 0}, {time, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

const std::map<std::string, std::string>& sampleFiles() {
    static const std::map<std::string, std::string> files = {
        {"docs/readme.txt", sampleText(3000, 1)},
        {"docs/深い/入れ子/ファイル.txt", sampleText(500, 2)},
        {"empty.dat", ""},
        {"a^b-c.txt", "caret and dash\n"},
        {"big.bin", std::string(12'345'678, 'z')},
    };
    return files;
}

void makeSampleTree(const std::filesystem::path& root) {
    makeTree(root, sampleFiles());
    for (const auto& [path, content] : sampleFiles()) {
        setTime(root / path, fixedTime());
    }
}

std::string listCommand(const std::filesystem::path& archive) {
    // As the window sends it: the archive path with its trailing blank.
    return "-lv " + archive.string() + " ";
}

void expectListsSampleFiles(unzip::Session& session, const std::filesystem::path& archive) {
    unzip::CommandResult result = unzip::runCommand(session, listCommand(archive));
    ASSERT_EQ(result.status, 0) << result.output;
    ReadListing listing = readAsTheWindowDoes(result.output);
    ASSERT_EQ(static_cast<std::size_t>(listing.count), listing.members.size()) << result.output;

    std::map<std::string, ListedMember> files;
    for (const auto& member : listing.members) {
        if (member.path.ends_with("/")) {
            EXPECT_EQ(member.size, "      0") << member.path;
        } else {
            files[member.path] = member;
        }
    }
    ASSERT_EQ(files.size(), sampleFiles().size()) << result.output;
    for (const auto& [path, content] : sampleFiles()) {
        ASSERT_TRUE(files.count(path)) << path << "\n" << result.output;
        const ListedMember& member = files[path];
        EXPECT_EQ(trimmed(member.size), std::to_string(content.size())) << path;
        EXPECT_EQ(member.date, "24-01-31") << path;
        EXPECT_EQ(member.time, "09:05") << path;
    }
    // Nothing after the dash line may hold a "-": the totals line is last.
    std::string totalsLine = result.output.substr(result.output.rfind('-') + 2);
    EXPECT_EQ(totalsLine.find('-'), std::string::npos);
    EXPECT_EQ(std::count(totalsLine.begin(), totalsLine.end(), '\n'), 1);
}

class PeerArchive : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(PeerArchive, ListsInTheParsersLayoutAndExtractsEveryMember) {
    unzip::Session session;
    const std::string peer = GetParam();
    KIRI_REQUIRE_PROGRAM(peer);
    TempDir dir;
    makeSampleTree(dir / "src");
    std::filesystem::path archive = dir / "peer.zip";
    ProcessResult made;
    if (peer == "zip") {
        made = runProcess({"zip", "-q", "-r", archive.string(), "."}, dir / "src");
    } else if (peer == "7z") {
        made = run7z({"a", "-tzip", archive.string(), "."}, dir / "src");
    } else {
        made = runBsdtar({"--format", "zip", "-cf", archive.string(), "."}, dir / "src");
    }
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    // bsdtar stores "./" prefixes; the others do not.
    if (peer == "bsdtar") {
        made = runBsdtar({"--format", "zip", "-cf", archive.string(), "docs", "empty.dat",
                          "a^b-c.txt", "big.bin"},
                         dir / "src");
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    expectListsSampleFiles(session, archive);

    // One member per command, into the directory the window names; the
    // member keeps its real name, the directory part as listed.
    for (const auto& [path, content] : sampleFiles()) {
        std::filesystem::path out = dir / "one";
        unzip::CommandResult result = unzip::runCommand(
            session, " -xv -o -j " + archive.string() + "  " + out.string() + "/ \"" + path + "\"");
        ASSERT_EQ(result.status, 0) << result.output;
        std::string name = std::filesystem::path(path).filename().string();
        EXPECT_EQ(readFile(out / name), content) << path;
        struct stat st;
        ASSERT_EQ(stat((out / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, fixedTime()) << path;
    }

    unzip::CommandResult all =
        unzip::extractMembers(session, {archive, dir / "all", {}, false, false});
    ASSERT_EQ(all.status, 0) << all.output;
    auto tree = readTree(dir / "all");
    for (const auto& [path, content] : sampleFiles()) {
        EXPECT_EQ(tree[path], content) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerArchive, ::testing::Values("zip", "7z", "bsdtar"));

TEST(Listing, CodePageNamesAreDecodedAndDosSeparatorsSplitDirectories) {
    unzip::Session session;
    struct Case {
        std::string raw;
        std::uint16_t flags;
        std::uint8_t host;
        std::string listed;
    };
    const std::vector<Case> cases = {
        // テスト.txt in code page 932, as Japanese Windows writes it.
        {"\x83\x65\x83\x58\x83\x67.txt", 0, 0, "テスト.txt"},
        // 表 ends in 0x5C: a character, not a separator; the "\" after it is one.
        {"\x95\x5c\x8e\xa6\\\x83\x74\x83\x40\x83\x43\x83\x8b.txt", 0, 0, "表示/ファイル.txt"},
        // Invalid in code page 932 (a lead byte at the end): code page 437.
        {"caf\x82", 0, 0, "café"},
        // Flagged UTF-8, and unflagged valid UTF-8.
        {"ß/日本.txt", 0x0800, 3, "ß/日本.txt"},
        // Flagged UTF-8 but not UTF-8 (表.txt in code page 932): the flag lies.
        {"\x95\x5c.txt", 0x0800, 0, "表.txt"},
        {"naïve.txt", 0, 0, "naïve.txt"},
        // A Unix name may hold a backslash; a control character shows as "_".
        {"back\\slash\x01.txt", 0, 3, "back\\slash_.txt"},
    };
    std::vector<ZipEntry> entries;
    for (const auto& c : cases) {
        ZipEntry entry;
        entry.name = c.raw;
        entry.flags = c.flags;
        entry.host = c.host;
        entry.externalAttributes = c.host == 0 ? 0x20 : 0100644u << 16;
        entry.data = "data of " + c.listed;
        entries.push_back(entry);
    }
    TempDir dir;
    writeFile(dir / "names.zip", buildZip(entries));

    unzip::CommandResult result = unzip::runCommand(session, listCommand(dir / "names.zip"));
    ASSERT_EQ(result.status, 0) << result.output;
    ReadListing listing = readAsTheWindowDoes(result.output);
    ASSERT_EQ(listing.members.size(), cases.size()) << result.output;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(listing.members[i].path, cases[i].listed);
        EXPECT_EQ(listing.members[i].date, "24-01-31");
        EXPECT_EQ(listing.members[i].time, "09:05");
    }

    // Written under the decoded names, with their directories.
    unzip::CommandResult all =
        unzip::extractMembers(session, {dir / "names.zip", dir / "out", {}, false, false});
    ASSERT_EQ(all.status, 0) << all.output;
    for (const auto& c : cases) {
        EXPECT_EQ(readFile(dir / "out" / c.listed), "data of " + c.listed);
    }
}

TEST(Listing, EmptyArchiveHasHeadingsDashLineAndZeroCount) {
    unzip::Session session;
    TempDir dir;
    writeFile(dir / "empty.zip", buildZip({}));
    unzip::CommandResult result = unzip::runCommand(session, listCommand(dir / "empty.zip"));
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(readAsTheWindowDoes(result.output).count, 0);
}

// What is not a ZIP file fails at once with one clear reason: a FIFO under
// the archive's name is not waited on, and the path is named once.
// The readable listing keeps its columns when a member grew on packing.
TEST(Listing, ReadableListingKeepsColumnsForMembersThatGrew) {
    unzip::Session session;
    TempDir dir;
    std::vector<ZipEntry> entries(3);
    entries[0].name = "grew.txt", entries[0].data = "a", entries[0].method = 8; // 3 bytes packed
    entries[1].name = "grew-much.txt", entries[1].data = "a";
    entries[1].packed = std::string(30, 'x'); // stored, declared as 30 bytes of data for 1
    entries[2].name = "text.txt", entries[2].data = std::string(1000, 'a'), entries[2].method = 8;
    writeFile(dir / "g.zip", buildZip(entries));
    const unzip::CommandResult result =
        unzip::listArchive(session, dir / "g.zip", unzip::ListingStyle::Readable);
    ASSERT_EQ(result.status, 0) << result.output;
    std::vector<std::size_t> dateColumns;
    for (std::size_t at = 0; (at = result.output.find("2024-01-31", at)) != std::string::npos;
         ++at) {
        dateColumns.push_back(at - result.output.rfind('\n', at) - 1);
    }
    ASSERT_EQ(dateColumns.size(), 3u) << result.output;
    EXPECT_EQ(dateColumns[0], dateColumns[2]) << result.output;
    EXPECT_EQ(dateColumns[1], dateColumns[2]) << result.output;
}

TEST(Listing, ArchivesThatAreNotFilesFailAtOnce) {
    unzip::Session session;
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo.zip").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "dir.zip");
    const std::pair<const char*, const char*> cases[] = {{"fifo.zip", ": not a regular file"},
                                                         {"dir.zip", ": not a regular file"},
                                                         {"absent.zip", ": cannot open: "}};
    for (const auto& [name, reason] : cases) {
        const std::string path = (dir / name).string();
        const unzip::CommandResult result = unzip::runCommand(session, listCommand(dir / name));
        EXPECT_EQ(result.status, 2) << name;
        EXPECT_EQ(result.output.rfind(path + reason, 0), 0u) << result.output;
    }
}

TEST(Listing, SizesBeyondFourGibibytesAndZip64Records) {
    unzip::Session session;
    // A ZIP64 member declaring 5 GiB (its data are not there: listing only
    // reads the directory), and a small member with forced ZIP64 records.
    ZipEntry huge;
    huge.name = "huge.bin";
    huge.method = 8;
    huge.packed = deflateRaw(std::string(1000, '\0'));
    huge.size = 5ull << 30;
    huge.zip64 = true;
    ZipEntry small;
    small.name = "small.txt";
    small.data = "zip64 headers on a small file\n";
    small.zip64 = true;
    TempDir dir;
    ZipLayout layout;
    layout.zip64End = true;
    writeFile(dir / "z64.zip", buildZip({huge, small}, layout));

    unzip::CommandResult result = unzip::runCommand(session, listCommand(dir / "z64.zip"));
    ASSERT_EQ(result.status, 0) << result.output;
    ReadListing listing = readAsTheWindowDoes(result.output);
    ASSERT_EQ(listing.count, 2);
    EXPECT_EQ(listing.members[0].size, "5368709120");
    EXPECT_EQ(listing.members[0].date, "24-01-31");
    EXPECT_EQ(listing.members[0].path, "huge.bin");
    EXPECT_EQ(trimmed(listing.members[1].size), "30");

    unzip::CommandResult one =
        unzip::runCommand(session, "-xv -o -j " + (dir / "z64.zip").string() + " " +
                                       (dir / "out").string() + " small.txt");
    ASSERT_EQ(one.status, 0) << one.output;
    EXPECT_EQ(readFile(dir / "out/small.txt"), small.data);
}

TEST(Listing, StreamedZip64MemberFromInfoZip) {
    unzip::Session session;
    KIRI_REQUIRE_PROGRAM("zip");
    TempDir dir;
    // zip writes ZIP64 local headers (and a data descriptor) for data from a pipe.
    ProcessResult made =
        runProcess({"zip", "-q", (dir / "piped.zip").string(), "-"}, dir.path(), "piped content\n");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    unzip::CommandResult result = unzip::runCommand(session, listCommand(dir / "piped.zip"));
    ASSERT_EQ(result.status, 0) << result.output;
    ASSERT_EQ(readAsTheWindowDoes(result.output).members.at(0).path, "-");
    unzip::CommandResult one =
        unzip::extractMembers(session, {dir / "piped.zip", dir / "out", {"-"}, true, true});
    ASSERT_EQ(one.status, 0) << one.output;
    EXPECT_EQ(readFile(dir / "out/-"), "piped content\n");
}
