// Reading an archive member by member without an index: the walk must find
// what the index finds, and the commands that list, test and extract a whole
// archive through it must say and do what they do through the index.
#include "LzhBytes.h"
#include "lha/Archive.h"
#include "lha/CommandInterpreter.h"
#include "lha/Error.h"
#include "lha/archive/KeptArchives.h"
#include "lha/command/CommandExecutor.h"
#include "lha/command/ListingWriter.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <random>

namespace fs = std::filesystem;
using namespace kiri::lha;
using kiri::test::randomBytes;
using kiri::test::readFile;
using kiri::test::readTree;
using kiri::test::sampleText;
using kiri::test::TempDir;
using kiri::test::writeFile;
namespace lzh = kiri::test::lzh;

namespace {

struct Case {
    std::string name;
    fs::path path;
    bool damaged = false;
    bool large = false; // too many members to damage at random again and again
};

// An archive of the library's own writing at `level`: compressed and stored
// files, Japanese names, an empty directory.
fs::path writtenArchive(const fs::path& dir, int level) {
    const fs::path source = dir / ("source" + std::to_string(level));
    kiri::test::makeTree(source, {{"a.txt", sampleText(20000, 1)},
                                  {"日本語/説明.txt", "にほんご\n"},
                                  {"sub/深い/b.bin", randomBytes(3000, 2)},
                                  {"空/", ""},
                                  {"empty.txt", ""}});
    UpdateRequest request;
    for (const char* name : {"a.txt", "日本語/", "日本語/説明.txt", "sub/", "sub/深い/",
                             "sub/深い/b.bin", "空/", "empty.txt"}) {
        std::string path = name;
        if (path.back() == '/') {
            path.pop_back();
        }
        request.add.push_back({source / path, name});
    }
    WriteOptions options;
    options.headerLevel = level;
    const fs::path archive = dir / ("level" + std::to_string(level) + ".lzh");
    updateArchive(archive, request, options);
    return archive;
}

// Headers the writer does not make: a Shift-JIS name, a directory known by
// its name only and a -lhd- member, both with a data size in the header that
// the walk must not step over, a level-3 member.
std::string unusualArchive() {
    std::string bytes =
        lzh::level0(lzh::stored("abc", lzh::dosTime20010203), "\x93\xfa\x96\x7b.txt");
    bytes += "abc";
    lzh::Fields named;
    named.packed = 3; // no data follow: the next header does
    bytes += lzh::level0(named, "dir\\");
    lzh::Fields directory;
    directory.method = "-lhd-";
    directory.packed = 4;
    bytes += lzh::level1(directory, "", 'U', {{0x02, "lhd\xFFsub"}});
    bytes += lzh::level2(lzh::stored("level two"), 'U', {{0x01, "two.txt"}, {0x02, "d\xFF"}});
    bytes += "level two";
    bytes += lzh::level3(lzh::stored("three"), 'U', {{0x01, "three.txt"}});
    bytes += "three";
    bytes += '\0';
    return bytes;
}

// So many members that a listing without an index writes its lines in
// several parts at once: stored level-2 members with a header CRC, in
// directories of 1,000, every time a different one.
constexpr std::size_t manyMembers = 20'000;
std::string manyMemberArchive() {
    std::string bytes;
    for (std::size_t i = 0; i < manyMembers; ++i) {
        const std::string data = "member " + std::to_string(i) + "\n";
        std::vector<lzh::Record> records = {{0x00, std::string(2, '\0')}};
        if (i == 0) {
            records.push_back({0x01, "a.txt"}); // at top level, as in the other archives
        } else {
            records.push_back({0x01, "f" + std::to_string(i) + ".txt"});
            records.push_back({0x02, "d" + std::to_string(i / 1000) + "\xFF"});
        }
        const auto time = 1'600'000'000 + static_cast<std::uint32_t>(i);
        bytes += lzh::level2(lzh::stored(data, time), 'U', records);
        bytes += data;
    }
    return bytes + '\0';
}

// Sound archives of every header level and damaged copies of them.
std::vector<Case> archives(const fs::path& dir) {
    std::vector<Case> cases;
    for (int level = 0; level <= 2; ++level) {
        cases.push_back({"level " + std::to_string(level), writtenArchive(dir, level)});
    }
    writeFile(dir / "unusual.lzh", unusualArchive());
    cases.push_back({"unusual headers", dir / "unusual.lzh"});

    const std::string level2 = readFile(cases[2].path);
    const std::vector<Member> members = Archive::open(cases[2].path)->members();
    const Member& last = members.back();
    const auto damagedCopy = [&](const std::string& name, const std::string& bytes) {
        std::string file = name + ".lzh";
        std::replace(file.begin(), file.end(), ' ', '-');
        writeFile(dir / file, bytes);
        cases.push_back({name, dir / file, true, name.starts_with("many")});
    };
    // Cut inside the data of the last member that has some.
    const auto withData = std::find_if(members.rbegin(), members.rend(),
                                       [](const Member& m) { return m.compressedSize > 10; });
    damagedCopy("data cut off", level2.substr(0, withData->dataOffset + 2));
    damagedCopy("header cut off", level2.substr(0, last.headerOffset + 5));
    std::string badCrc = level2;
    badCrc[members[3].headerOffset + 30] ^= 0x40; // inside the header the CRC record covers
    damagedCopy("bad header CRC", badCrc);
    // Bytes that are no header where the end marker should be.
    damagedCopy("garbage after a member",
                level2.substr(0, level2.size() - 1) + "not a header, only text after the end\n");
    // Header-like bytes before the first member, as a broken stub leaves them.
    std::string stub(22, '\0');
    stub.replace(0, 7, "\x30\x01-lh5-", 7);
    damagedCopy("damaged start", stub + readFile(cases[1].path));

    // Many members, sound and damaged in a later part: what each part
    // lists must join up as one walk's listing would.
    const std::string many = manyMemberArchive();
    writeFile(dir / "many.lzh", many);
    cases.push_back({"many members", dir / "many.lzh", false, true});
    const std::vector<Member> manyListed = Archive::open(dir / "many.lzh")->members();
    std::string manyBadCrc = many;
    manyBadCrc[manyListed[manyMembers * 3 / 4].headerOffset + 33] ^= 0x40; // in the name
    damagedCopy("many members, bad header CRC late", manyBadCrc);
    damagedCopy("many members, data cut off",
                many.substr(0, manyListed[manyMembers - 5].dataOffset + 3));
    return cases;
}

void expectSameMember(const Member& walked, const Member& indexed, const std::string& name) {
    EXPECT_EQ(walked.path, indexed.path) << name;
    EXPECT_EQ(walked.rawPath, indexed.rawPath) << name;
    EXPECT_EQ(walked.type, indexed.type) << name << " " << indexed.path;
    EXPECT_EQ(walked.headerOffset, indexed.headerOffset) << name << " " << indexed.path;
    EXPECT_EQ(walked.dataOffset, indexed.dataOffset) << name << " " << indexed.path;
    EXPECT_EQ(walked.compressedSize, indexed.compressedSize) << name << " " << indexed.path;
    EXPECT_EQ(walked.originalSize, indexed.originalSize) << name << " " << indexed.path;
}

// Walks the archive at `path` member by member and step by step, checking
// both walks against its index; returns the index's problems.
std::vector<std::string> expectWalksMatchIndex(const fs::path& path, const std::string& name) {
    std::shared_ptr<const Archive> index;
    try {
        index = Archive::open(path);
    } catch (const ArchiveError&) {
        EXPECT_THROW(Archive::open(path, {.index = false}), ArchiveError) << name;
        return {};
    }
    const auto unindexed = Archive::open(path, {.index = false});
    Archive::MemberWalk walk = unindexed->walk();
    std::uint64_t fileBytes = 0;
    for (const Member& member : index->memberList()) {
        const Member* walked = walk.next();
        if (!walked) {
            ADD_FAILURE() << name << ": the walk ends before " << member.path;
            return index->problems();
        }
        expectSameMember(*walked, member, name);
        fileBytes += member.originalSize;
    }
    EXPECT_EQ(walk.next(), nullptr) << name;
    EXPECT_EQ(walk.next(), nullptr) << name; // and stays at the end
    EXPECT_EQ(walk.problems(), index->problems()) << name;

    // Stepping without names stops at the same place, for the same reasons.
    Archive::MemberWalk steps = unindexed->walk();
    while (steps.skip()) {
    }
    EXPECT_EQ(steps.count(), index->memberList().size()) << name;
    EXPECT_EQ(steps.originalBytes(), fileBytes) << name;
    EXPECT_EQ(steps.problems(), index->problems()) << name;
    // An index walked reads its file anew.
    Archive::MemberWalk again = index->walk();
    while (again.skip()) {
    }
    EXPECT_EQ(again.count(), steps.count()) << name;
    return index->problems();
}

// The listing of `path` read member by member (its headers stepped over by
// their sizes, then read in parts) is the listing through its index, text,
// warnings and status alike.
void expectListingsMatch(const fs::path& path, const std::string& name) {
    const std::string command = "l -x " + path.string() + " ";
    Session session;
    const CommandResult walked = runCommand(session, command);
    ASSERT_EQ(session.archiveIndexLoads(), 0u) << name;
    try {
        Archive::open(path, {.kept = &session.keptArchives()});
    } catch (const ArchiveError&) {
        EXPECT_EQ(walked.status, 2) << name;
        return;
    }
    const CommandResult indexed = runCommand(session, command);
    EXPECT_EQ(walked.status, indexed.status) << name;
    EXPECT_EQ(walked.output, indexed.output) << name;
    EXPECT_EQ(walked.warnings, indexed.warnings) << name;
}

class MemberWalkTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Asia/Tokyo", 1);
        tzset();
        cases = archives(dir.path());
        writeFile(dir / "other.lzh", unusualArchive());
    }

    // Opens `path` through the session's kept archives: its index is kept.
    void keepIndexOf(const fs::path& path) {
        Archive::open(path, {.kept = &session.keptArchives()});
    }
    // Makes another archive the kept index.
    void indexAnotherArchive() { keepIndexOf(dir / "other.lzh"); }

    Session session;
    TempDir dir;
    std::vector<Case> cases;
};

} // namespace

TEST_F(MemberWalkTest, WalksFindWhatTheIndexFinds) {
    for (const Case& c : cases) {
        EXPECT_TRUE(Archive::open(c.path, {.index = false})->memberList().empty()) << c.name;
        EXPECT_EQ(c.damaged, !expectWalksMatchIndex(c.path, c.name).empty()) << c.name;
    }
    // Real archives of other writers, and inputs that once broke the reader.
    for (const char* folder : {KIRI_LHA_VECTORS, KIRI_SOURCE_DIR "/tests/lha/fuzz-regressions"}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() != ".md") {
                expectWalksMatchIndex(entry.path(), entry.path().filename().string());
                expectListingsMatch(entry.path(), entry.path().filename().string());
            }
        }
    }
}

TEST_F(MemberWalkTest, HeadersDamagedAnywhereStopBothWalksAlike) {
    // Bytes changed at random, most of them in the headers: every walk must
    // stop where the index stops, for the same reason, and a listing without
    // the index must say what the index says.
    for (const Case& c : cases) {
        if (c.damaged || c.large) {
            continue;
        }
        const std::string bytes = readFile(c.path);
        const std::vector<Member> members = Archive::open(c.path)->members();
        std::mt19937 random(7);
        for (int round = 0; round < 150; ++round) {
            std::string changed = bytes;
            for (int flips = 1 + round % 3; flips > 0; --flips) {
                const Member& m = members[random() % members.size()];
                const std::uint64_t at = m.headerOffset + random() % (m.headerSize + 2);
                changed[std::min<std::uint64_t>(at, changed.size() - 1)] ^=
                    static_cast<char>(1 << (random() % 8));
            }
            const fs::path damaged = dir / "changed.lzh";
            writeFile(damaged, changed);
            expectWalksMatchIndex(damaged, c.name + ", round " + std::to_string(round));
            expectListingsMatch(damaged, c.name + ", round " + std::to_string(round));
        }
    }
}

TEST_F(MemberWalkTest, ListingWithoutIndexIsTheIndexedListing) {
    for (const Case& c : cases) {
        for (const std::string command : {"l -x ", "v "}) {
            const std::string text = command + c.path.string() + " ";
            ASSERT_EQ(session.keptArchives().index(c.path), nullptr) << c.name;
            const std::uint64_t loads = session.archiveIndexLoads();
            const CommandResult walked = runCommand(session, text);
            EXPECT_EQ(session.archiveIndexLoads(), loads) << c.name << ": read through an index";
            keepIndexOf(c.path);
            const CommandResult indexed = runCommand(session, text);
            EXPECT_EQ(walked.status, indexed.status) << c.name;
            EXPECT_EQ(walked.output, indexed.output) << c.name << ", " << command;
            EXPECT_EQ(walked.warnings, indexed.warnings) << c.name << ", " << command;
            EXPECT_EQ(c.damaged, !walked.warnings.empty()) << c.name << "\n" << walked.output;
            indexAnotherArchive();
        }
    }
}

TEST_F(MemberWalkTest, DamageIsAWarningBesideTheListingOfWhatWasRead) {
    const std::size_t budget = session.indexMemberBudget();
    for (const Case& c : cases) {
        if (!c.damaged) {
            continue;
        }
        const auto index = Archive::open(c.path);
        const std::vector<std::string> damage = index->problems();
        ASSERT_FALSE(damage.empty()) << c.name;
        const std::string arc = c.path.string() + " ";
        struct Way {
            std::string name;
            std::string command;
            std::size_t listed;
            std::size_t budget = 300'000;
            bool cached = false;
        };
        const std::size_t all = index->memberList().size();
        const Way ways[] = {
            {"walked", "l -x " + arc, all},
            {"walked, details", "v " + arc, all},
            {"indexed", "l -x " + arc, all, 300'000, true},
            {"named", "l -x " + arc + "a.txt", 1},
            {"named, details", "v " + arc + "a.txt", 1},
            {"named beyond the index budget", "l -x " + arc + "a.txt", 1, 1},
        };
        for (const Way& way : ways) {
            indexAnotherArchive();
            if (way.cached) {
                keepIndexOf(c.path);
            }
            session.setIndexMemberBudget(way.budget);
            const CommandResult result = runCommand(session, way.command);
            session.setIndexMemberBudget(budget);
            const std::string what = c.name + ", " + way.name;
            EXPECT_EQ(result.status, 0) << what << "\n" << result.output;
            EXPECT_EQ(result.warnings, damage) << what;
            EXPECT_EQ(result.output.find("warning"), std::string::npos) << what << result.output;
            const std::string count = std::to_string(way.listed);
            const std::string totals = ListingWriter::separatorLine() +
                                       std::string(6 - count.size(), ' ') + count + " files ";
            EXPECT_NE(result.output.find(totals), std::string::npos) << what << "\n"
                                                                     << result.output;
        }
    }
}

TEST_F(MemberWalkTest, TestAndExtractWithoutIndexReportAsWithIt) {
    for (const Case& c : cases) {
        if (c.large) {
            continue; // its members are read one after another, as in a small one
        }
        for (const std::string command : {"t ", "x ", "e "}) {
            struct Run {
                CommandResult result;
                std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
                std::map<std::string, std::string> tree;
            };
            const auto run = [&](const std::string& target) {
                Run r;
                CommandHooks hooks;
                hooks.progress = [&](std::uint64_t done, std::uint64_t total, const std::string&) {
                    r.progress.emplace_back(done, total);
                };
                const fs::path out = dir / target;
                const std::string text =
                    command + c.path.string() + (command == "t " ? "" : " " + out.string() + "/");
                r.result = runCommand(session, text, dir.path(), hooks);
                if (fs::exists(out)) {
                    r.tree = readTree(out);
                }
                return r;
            };
            ASSERT_EQ(session.keptArchives().index(c.path), nullptr) << c.name;
            const Run walked = run(c.path.stem().string() + "-" + command[0] + "-walked");
            keepIndexOf(c.path);
            const Run indexed = run(c.path.stem().string() + "-" + command[0] + "-indexed");
            EXPECT_EQ(walked.result.status, c.damaged ? 1 : 0) << c.name << ", " << command << "\n"
                                                               << walked.result.output;
            EXPECT_EQ(walked.result.status, indexed.result.status) << c.name;
            EXPECT_EQ(walked.result.output, indexed.result.output) << c.name << ", " << command;
            EXPECT_EQ(walked.progress, indexed.progress) << c.name << ", " << command;
            EXPECT_EQ(walked.tree, indexed.tree) << c.name << ", " << command;
            indexAnotherArchive();
        }
    }
}

TEST_F(MemberWalkTest, WithoutAnyMemberEveryCommandFails) {
    const fs::path text = dir / "notes.lzh";
    writeFile(text, sampleText(2000, 3));
    for (const std::string command : {"l ", "v ", "t ", "x "}) {
        const CommandResult result = runCommand(
            session, command + text.string() + (command == "x " ? " out/" : ""), dir.path());
        EXPECT_EQ(result.status, 2) << command;
        EXPECT_NE(result.output.find("not an LZH archive"), std::string::npos) << result.output;
    }
    EXPECT_THROW(Archive::open(text, {.index = false}), ArchiveError);
    EXPECT_THROW(Archive::open(dir / "missing.lzh", {.index = false}), ArchiveError);
}
