#include "lha/CommandInterpreter.h"

#include "lha/Archive.h"
#include "lha/archive/KeptArchives.h"
#include "lha/command/CommandExecutor.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;
using namespace kiri::lha;
using kiri::test::readFile;
using kiri::test::TempDir;
using kiri::test::writeFile;

namespace {

// The member paths and fields as the application's listing parser reads them.
struct ListedEntry {
    std::string path, size, date, time;
};

std::vector<ListedEntry> parseListing(const std::string& listing, std::size_t L) {
    const std::size_t files = listing.find("files ");
    EXPECT_NE(files, std::string::npos);
    const int count = std::stoi(listing.substr(files - 5, 4));
    std::vector<ListedEntry> entries;
    std::size_t pos = 177 + L;
    for (int i = 0; i < count; ++i) {
        const std::size_t pathEnd = listing.find('\n', pos);
        const std::size_t infoEnd = listing.find('\n', pathEnd + 1);
        const std::string info = listing.substr(pathEnd + 1, infoEnd - pathEnd - 1);
        entries.push_back({listing.substr(pos, pathEnd - pos), info.substr(17, 7),
                           info.substr(42, 8), info.substr(51, 8)});
        pos = infoEnd + 1;
    }
    return entries;
}

std::vector<std::string> pathsOf(const std::vector<ListedEntry>& entries) {
    std::vector<std::string> paths;
    for (const ListedEntry& entry : entries) {
        paths.push_back(entry.path);
    }
    return paths;
}

void setMtime(const fs::path& path, std::time_t when) {
    fs::last_write_time(path, fs::file_time_type::clock::now() +
                                  std::chrono::seconds(when - std::time(nullptr)));
}

class CommandInterpreterTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Asia/Tokyo", 1);
        tzset();
        work = dir / "work";
        fs::create_directories(work);
        writeFile(work / "a.txt", "alpha\n");
        writeFile(work / "src/main.c", "int main() { return 0; }\n");
        writeFile(work / "src/lib/util.c", "void util(void) {}\n");
        writeFile(work / "日本語.txt", "にほんご\n");
        writeFile(work / "my docs/read me.txt", "blank in both\n");
        archive = (dir / "doc.lzh").string();
        arc = archive + " "; // the application's archive path ends in one blank
    }

    CommandResult run(const std::string& command, const fs::path& wd = {}) {
        return runCommand(session, command, wd.empty() ? work : wd);
    }

    // Packs the fixture the way the application's file mode does: one run per
    // file, "a -x1 " + archive path + " " + file.
    void packFixture() {
        for (const char* file : {"a.txt", "src/main.c", "src/lib/util.c", "日本語.txt"}) {
            const CommandResult result = run("a -x1 " + arc + " " + file);
            ASSERT_EQ(result.status, 0) << result.output;
        }
        const CommandResult quoted = run("a -x1 " + arc + " \"my docs/read me.txt\"");
        ASSERT_EQ(quoted.status, 0) << quoted.output;
    }

    Session session;
    TempDir dir;
    fs::path work;
    std::string archive, arc;
};

TEST_F(CommandInterpreterTest, PackThenListAsTheApplicationReadsIt) {
    packFixture();
    const CommandResult listing = run("l -x " + arc);
    ASSERT_EQ(listing.status, 0) << listing.output;
    const auto entries = parseListing(listing.output, arc.size());
    EXPECT_EQ(pathsOf(entries), (std::vector<std::string>{"a.txt", "src/main.c", "src/lib/util.c",
                                                          "日本語.txt", "my docs/read me.txt"}));
    EXPECT_EQ(entries[0].size, "      6");
    // The listed time is what formatting the extracted file's time gives.
    ASSERT_EQ(run("e -c1 -m1 -p " + arc + " " + (dir / "out/").string() + " a.txt").status, 0);
    const std::time_t mtime = [&] {
        struct stat st {};
        stat((dir / "out/a.txt").c_str(), &st);
        return st.st_mtime;
    }();
    char text[32];
    std::strftime(text, sizeof text, "%y-%m-%d %H:%M:%S", std::localtime(&mtime));
    EXPECT_EQ(entries[0].date + " " + entries[0].time, text);
}

TEST_F(CommandInterpreterTest, ListingOffsetFollowsTheArchiveArgument) {
    packFixture();
    const std::string spaced = (dir / "with blank.lzh").string();
    fs::copy_file(archive, spaced);
    const std::string japanese = (dir / "書庫.lzh").string();
    fs::copy_file(archive, japanese);
    struct Case {
        std::string command;
        std::size_t L;
    } cases[] = {
        {"l -x " + arc, arc.size()},
        {"l -x  " + arc + "  ", arc.size()},             // extra blanks around it
        {"l -x " + archive, archive.size() + 1},         // no blank after it
        {"l -x \"" + spaced + "\" ", spaced.size() + 3}, // quoted: as it stood
        {"l -x " + japanese + " ", japanese.size() + 1},
        {"l -x doc.lzh ", std::string("doc.lzh ").size()}, // relative to the run's directory
    };
    for (const Case& c : cases) {
        const CommandResult result = run(c.command, dir.path());
        ASSERT_EQ(result.status, 0) << c.command << "\n" << result.output;
        const auto entries = parseListing(result.output, c.L);
        ASSERT_EQ(entries.size(), 5u) << c.command;
        EXPECT_EQ(entries[0].path, "a.txt") << c.command;
        EXPECT_EQ(entries[4].path, "my docs/read me.txt") << c.command;
    }
}

TEST_F(CommandInterpreterTest, StreamedOutputJoinsToTheCollectedText) {
    // Listings and the lines of t, e and x; enough members for a listing of
    // several pieces.
    for (int i = 0; i < 1500; ++i) {
        writeFile(work / "many" / ("member-" + std::to_string(i) + ".txt"), std::to_string(i));
    }
    ASSERT_EQ(run("a -r2 -x1 " + arc + " many").status, 0);
    const std::string damaged = (dir / "damaged.lzh").string();
    fs::copy_file(archive, damaged);
    fs::resize_file(damaged, fs::file_size(damaged) - 3); // the last member's data cut off
    const std::string out = (dir / "out").string() + "/";
    for (const std::string& command :
         {"l -x " + arc, "v " + arc, "l " + arc + " member-7.txt nothing.txt", "l " + damaged,
          "t " + arc, "t " + damaged, "x -c1 " + arc + " " + out,
          "e -c1 " + arc + " " + out + " member-7.txt nothing.txt"}) {
        const CommandResult collected = run(command);
        std::vector<std::string> pieces;
        CommandHooks hooks;
        hooks.output = [&](std::string_view piece) { pieces.emplace_back(piece); };
        const CommandResult streamed = runCommand(session, command, work, hooks);
        std::string joined;
        for (const std::string& piece : pieces) {
            joined += piece;
        }
        EXPECT_EQ(streamed.status, collected.status) << command;
        // What was not streamed (the errors) follows the pieces.
        EXPECT_EQ(joined + streamed.output, collected.output) << command;
        EXPECT_FALSE(joined.empty()) << command;
    }
    std::vector<std::size_t> sizes;
    CommandHooks hooks;
    hooks.output = [&](std::string_view piece) { sizes.push_back(piece.size()); };
    ASSERT_EQ(runCommand(session, "l -x " + arc, work, hooks).status, 0);
    EXPECT_GE(sizes.size(), 2u); // in pieces, not whole
}

TEST_F(CommandInterpreterTest, ExtractCommandsOfTheApplicationReachTheirFiles) {
    packFixture();
    const std::string dest = (dir / "dest").string() + "/";
    const std::string workDir = (dir / "lh_tmp0").string() + "/";
    struct Case {
        std::string command;
        std::string expectedFile; // below dir
        std::string content;
    } cases[] = {
        // The extract table, with the member named by its true path or by
        // the upper-cased entry line text.
        {"e -m0 -x1 -p " + arc + " " + dest + " src\\main.c", "dest/src/main.c", "int main"},
        {"e -c1 -m1 -p -x1 " + arc + " " + dest + " SRC\\MAIN.C", "dest/src/main.c", "int main"},
        {"e -c1 -m1 -x1 -p " + arc + " " + dest + " src\\lib\\util.c", "dest/src/lib/util.c",
         "void util"},
        {"e -c1 -m1 -p " + arc + " " + dest + " SRC\\LIB\\UTIL.C", "dest/util.c", "void util"},
        {"e -m0 -p " + arc + " " + dest + " A.TXT", "dest/a.txt", "alpha"},
        {"e -m0 -p " + arc + " " + dest + " my docs\\read me.txt", "",
         ""}, // unquoted blank: two names
        {"e -m0 -p " + arc + " " + dest + " \"my docs\\read me.txt\"", "dest/read me.txt",
         "blank in"},
        {"e -m0 -p " + arc + " " + dest + " 日本語.txt", "dest/日本語.txt", "にほんご"},
        // Viewing: into the work directory, the sub-directory in the target.
        {"e -p -m1 " + arc + " " + workDir + " a.txt", "lh_tmp0/a.txt", "alpha"},
        {"e -p -m1 " + arc + " " + workDir + "src/ src\\main.c", "lh_tmp0/src/main.c", "int main"},
        {"e -p -m1 " + arc + " " + workDir + "SRC\\LIB\\ SRC\\LIB\\UTIL.C",
         "lh_tmp0/SRC/LIB/UTIL.c", ""},
        // Dragging out: straight into the work directory.
        {"e " + arc + " " + workDir + " a.txt", "lh_tmp0/a.txt", "alpha"},
        {"e -p " + arc + " " + workDir + " src\\lib\\util.c", "lh_tmp0/util.c", "void util"},
    };
    for (const Case& c : cases) {
        const CommandResult result = run(c.command);
        if (c.expectedFile.empty()) {
            EXPECT_EQ(result.status, 1) << c.command << "\n" << result.output;
            continue;
        }
        EXPECT_EQ(result.status, 0) << c.command << "\n" << result.output;
        if (c.content.empty()) {
            // Where the application named the sub-directory in upper case,
            // the file keeps the member's own name in it.
            EXPECT_TRUE(fs::exists(dir / "lh_tmp0/SRC/LIB/util.c")) << c.command;
            continue;
        }
        ASSERT_TRUE(fs::exists(dir / c.expectedFile)) << c.command << "\n" << result.output;
        EXPECT_TRUE(readFile(dir / c.expectedFile).starts_with(c.content)) << c.command;
    }
}

TEST_F(CommandInterpreterTest, ConflictSwitches) {
    packFixture();
    const fs::path dest = dir / "dest";
    const std::string target = dest.string() + "/";
    const std::time_t memberTime = std::time(nullptr) - 3600;
    setMtime(work / "a.txt", memberTime);
    ASSERT_EQ(run("a " + arc + " a.txt").status, 0);

    const auto existing = [&](std::string_view content, std::time_t when) {
        writeFile(dest / "a.txt", content);
        setMtime(dest / "a.txt", when);
    };
    // -m0 (and no -m): a file in the way stays; the member is reported as skipped.
    existing("mine", memberTime + 100);
    CommandResult result = run("e -m0 -p " + arc + " " + target + " a.txt");
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find("skipped"), std::string::npos) << result.output;
    EXPECT_EQ(readFile(dest / "a.txt"), "mine");
    EXPECT_EQ(run("e -p " + arc + " " + target + " a.txt").status, 0);
    EXPECT_EQ(readFile(dest / "a.txt"), "mine");
    // -m1: only an older file is replaced.
    EXPECT_EQ(run("e -m1 -p " + arc + " " + target + " a.txt").status, 0);
    EXPECT_EQ(readFile(dest / "a.txt"), "mine");
    existing("old", memberTime - 100);
    EXPECT_EQ(run("e -m1 -p " + arc + " " + target + " a.txt").status, 0);
    EXPECT_EQ(readFile(dest / "a.txt"), "alpha\n");
    // -c1 -m1: replaced whatever its date.
    existing("newer", memberTime + 100);
    EXPECT_EQ(run("e -c1 -m1 -p " + arc + " " + target + " a.txt").status, 0);
    EXPECT_EQ(readFile(dest / "a.txt"), "alpha\n");
    // -m2: a free name beside it.
    existing("keep", memberTime);
    EXPECT_EQ(run("e -p -x1m2 " + arc + " " + target + " a.txt").status, 0);
    EXPECT_EQ(readFile(dest / "a.txt"), "keep");
    EXPECT_EQ(readFile(dest / "a(1).txt"), "alpha\n");
}

TEST_F(CommandInterpreterTest, AskHookAnswers) {
    packFixture();
    const fs::path dest = dir / "dest";
    for (const char* name : {"a.txt", "src/main.c", "src/lib/util.c"}) {
        writeFile(dest / name, "old");
    }
    std::vector<fs::path> asked;
    std::vector<CommandHooks::Answer> answers;
    CommandHooks hooks;
    hooks.askOverwrite = [&](const fs::path& path) {
        asked.push_back(path);
        const auto answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    const std::string command =
        "x " + arc + " " + dest.string() + "/ a.txt src/main.c src/lib/util.c";
    answers = {CommandHooks::Answer::No, CommandHooks::Answer::All};
    CommandResult result = runCommand(session, command, work, hooks);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(asked.size(), 2u); // "all" answers for the rest
    EXPECT_EQ(readFile(dest / "a.txt"), "old");
    EXPECT_TRUE(readFile(dest / "src/main.c").starts_with("int main"));
    EXPECT_TRUE(readFile(dest / "src/lib/util.c").starts_with("void util"));

    writeFile(dest / "a.txt", "old");
    writeFile(dest / "src/main.c", "old");
    asked.clear();
    answers = {CommandHooks::Answer::Quit};
    result = runCommand(session, command, work, hooks);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(readFile(dest / "src/main.c"), "old");
    // -m0 decides by itself: no question.
    asked.clear();
    result = runCommand(session, "e -m0 " + arc + " " + dest.string() + "/ a.txt", work, hooks);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(asked.empty());
}

TEST_F(CommandInterpreterTest, PackCommandsOfTheApplication) {
    const std::string pack = (work / "src").string() + "/";
    struct Case {
        std::string command;
        fs::path wd;
        std::vector<std::string> expected; // member paths, in any order
    } cases[] = {
        // File mode: absolute paths, stored as given without "/" or by base name.
        {"a -x1 " + arc + " " + (work / "src/main.c").string(),
         {},
         {(work / "src/main.c").relative_path().generic_string()}},
        {"a -x " + arc + " " + (work / "a.txt").string(),
         {},
         {(work / "a.txt").relative_path().generic_string()}},
        {"a " + arc + " " + (work / "src/lib/util.c").string(), {}, {"util.c"}},
        // Directory mode with absolute paths.
        {"u -r2x " + arc + " " + pack,
         {},
         {(work / "src").relative_path().generic_string() + "/",
          (work / "src/main.c").relative_path().generic_string(),
          (work / "src/lib").relative_path().generic_string() + "/",
          (work / "src/lib/util.c").relative_path().generic_string()}},
        {"u -r0x1 " + arc + " " + pack + "*.*",
         {},
         {(work / "src/main.c").relative_path().generic_string()}},
        // Directory mode from the packed directory itself.
        {"u -r2x1 " + arc, work / "src", {"main.c", "lib/", "lib/util.c"}},
        {"u -r0x " + arc, work / "src", {"main.c"}},
    };
    for (const Case& c : cases) {
        fs::remove(archive);
        const CommandResult result = run(c.command, c.wd);
        ASSERT_EQ(result.status, 0) << c.command << "\n" << result.output;
        const auto archived = Archive::open(archive);
        std::vector<std::string> paths;
        for (const Member& member : archived->members()) {
            paths.push_back(member.path);
        }
        std::sort(paths.begin(), paths.end());
        std::vector<std::string> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(paths, expected) << c.command;
    }
}

TEST_F(CommandInterpreterTest, UpdateTakesOnlyNewerFilesAndRepackReplaces) {
    packFixture();
    const std::time_t past = std::time(nullptr) - 7200;
    // Re-packing an edited copy: "a " + archive path + " " + the copy.
    const fs::path copy = dir / "lh_tmp0/a.txt";
    writeFile(copy, "edited\n");
    ASSERT_EQ(run("a " + arc + " " + copy.string()).status, 0);
    ASSERT_EQ(run("e -c1 -m1 -p " + arc + " " + (dir / "check/").string() + " a.txt").status, 0);
    EXPECT_EQ(readFile(dir / "check/a.txt"), "edited\n");
    // u leaves a member alone when the file is not newer.
    writeFile(work / "a.txt", "older\n");
    setMtime(work / "a.txt", past);
    const CommandResult result = run("u " + arc + " a.txt");
    EXPECT_EQ(result.status, 0) << result.output;
    ASSERT_EQ(run("e -c1 -m1 -p " + arc + " " + (dir / "check/").string() + " a.txt").status, 0);
    EXPECT_EQ(readFile(dir / "check/a.txt"), "edited\n");
}

TEST_F(CommandInterpreterTest, DeleteWithThreeBlanks) {
    packFixture();
    const CommandResult result = run("d -p " + arc + "  " + " A.TXT src\\lib\\util.c");
    ASSERT_EQ(result.status, 0) << result.output;
    const auto entries = parseListing(run("l -x " + arc).output, arc.size());
    EXPECT_EQ(pathsOf(entries),
              (std::vector<std::string>{"src/main.c", "日本語.txt", "my docs/read me.txt"}));
    const CommandResult missing = run("d -p " + arc + "  " + " nothing.c");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("nothing.c"), std::string::npos);
}

TEST_F(CommandInterpreterTest, MemberNamesWithWildcardCharactersNameOnlyThemselves) {
    for (const char* file : {"a*.txt", "ab.txt", "q?.c", "qx.c"}) {
        writeFile(work / file, std::string(file) + "\n");
        ASSERT_EQ(run("a " + arc + " " + file).status, 0) << file;
    }
    const fs::path out = dir / "out";
    ASSERT_EQ(run("e -p " + arc + " " + out.string() + "/ q?.c").status, 0);
    EXPECT_EQ(kiri::test::entryNames(out), (std::vector<std::string>{"q?.c"}));
    ASSERT_EQ(run("d -p " + arc + " a*.txt").status, 0);
    EXPECT_EQ(pathsOf(parseListing(run("l -x " + arc).output, arc.size())),
              (std::vector<std::string>{"ab.txt", "q?.c", "qx.c"}));
    // A name that is no member's path is still a pattern.
    ASSERT_EQ(run("d -p " + arc + " q*.c").status, 0);
    EXPECT_EQ(pathsOf(parseListing(run("l -x " + arc).output, arc.size())),
              (std::vector<std::string>{"ab.txt"}));
}

TEST_F(CommandInterpreterTest, StatusCodesAndMessages) {
    packFixture();
    writeFile(dir / "not.lzh", std::string(300, 'x'));
    struct Case {
        std::string command;
        int status;
        std::string mentioned;
    } cases[] = {
        {"t " + arc, 0, "5 of 5"},
        {"l -x " + (dir / "not.lzh").string() + " ", 2, ""},
        {"l -x " + (dir / "missing.lzh").string() + " ", 2, ""},
        {"q " + arc, 2, "unknown command"},
        {"e -z " + arc, 2, "-z"},
        {"e -p " + arc + " " + (dir / "o/").string() + " no/such.c", 1, "no/such.c"},
        {"t " + arc + " no.c", 1, "no.c"},
        {"a " + arc + " missing-file.txt", 1, "missing-file.txt"},
        {"d " + arc, 2, "name the members"},
        {"x " + arc + " " + (dir / "not.lzh").string() + "/", 2, "not a directory"},
    };
    for (const Case& c : cases) {
        const CommandResult result = run(c.command);
        EXPECT_EQ(result.status, c.status) << c.command << "\n" << result.output;
        EXPECT_FALSE(result.output.empty()) << c.command;
        EXPECT_NE(result.output.find(c.mentioned), std::string::npos) << c.command << "\n"
                                                                      << result.output;
    }
}

TEST_F(CommandInterpreterTest, DamagedArchiveListsWhatIsLeftAndFailsTheTest) {
    packFixture();
    const auto members = Archive::open(archive)->members();
    // Cut the archive inside the last member's data.
    const std::string bytes = readFile(archive);
    const std::string damaged = (dir / "damaged.lzh").string();
    writeFile(damaged, bytes.substr(0, members.back().dataOffset + 2));
    const CommandResult listing = run("l -x " + damaged + " ");
    EXPECT_EQ(listing.status, 0) << listing.output;
    EXPECT_GE(parseListing(listing.output, damaged.size() + 1).size(), 4u);
    const CommandResult test = run("t " + damaged);
    EXPECT_EQ(test.status, 1) << test.output;
    EXPECT_NE(test.output.find("my docs/read me.txt: "), std::string::npos) << test.output;
    EXPECT_EQ(test.output.find("read me.txt: my docs/read me.txt"), std::string::npos)
        << test.output; // the member is named once
    EXPECT_EQ(test.output.find("archive damaged"), std::string::npos)
        << test.output; // and its cut-off data are not told again as damage
    EXPECT_NE(test.output.find("OK      a.txt"), std::string::npos) << test.output;
    // The sound members still extract; the broken one leaves no file.
    const CommandResult extract = run("x " + damaged + " " + (dir / "rescued/").string());
    EXPECT_EQ(extract.status, 1) << extract.output;
    EXPECT_EQ(readFile(dir / "rescued/src/main.c"), "int main() { return 0; }\n");
    EXPECT_FALSE(fs::exists(dir / "rescued/my docs/read me.txt"));
    // A header cut short ends the walk: a run over every member says so.
    const std::string truncated = (dir / "truncated.lzh").string();
    writeFile(truncated, bytes.substr(0, members.back().headerOffset + 5));
    const CommandResult all = run("x " + truncated + " " + (dir / "rescued2/").string());
    EXPECT_EQ(all.status, 1) << all.output;
    EXPECT_NE(all.output.find("damaged"), std::string::npos) << all.output;
    EXPECT_EQ(readFile(dir / "rescued2/a.txt"), "alpha\n");
}

TEST_F(CommandInterpreterTest, ProgressRunsUpToTheTotal) {
    writeFile(work / "big.txt", kiri::test::sampleText(3 << 20, 7));
    for (const std::string& command :
         {"a " + arc + " big.txt a.txt", "t " + arc, "x " + arc + " " + (dir / "p/").string()}) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
        CommandHooks hooks;
        hooks.progress = [&](std::uint64_t done, std::uint64_t total, const std::string&) {
            calls.emplace_back(done, total);
        };
        ASSERT_EQ(runCommand(session, command, work, hooks).status, 0) << command;
        ASSERT_GE(calls.size(), 2u) << command;
        for (std::size_t i = 1; i < calls.size(); ++i) {
            EXPECT_GE(calls[i].first, calls[i - 1].first) << command;
        }
        EXPECT_EQ(calls.back().first, calls.back().second) << command;
        EXPECT_GE(calls.back().second, std::uint64_t{3} << 20) << command;
    }
}

TEST_F(CommandInterpreterTest, WorkingDirectoryResolvesRelativePaths) {
    packFixture();
    const fs::path before = fs::current_path();
    const CommandResult result = runCommand(session, "x doc.lzh out/", dir.path());
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(readFile(dir / "out/src/lib/util.c"), "void util(void) {}\n");
    EXPECT_EQ(readFile(dir / "out/my docs/read me.txt"), "blank in both\n");
    EXPECT_EQ(fs::current_path(), before);
}

TEST_F(CommandInterpreterTest, RepeatedCommandsReadTheArchiveOnce) {
    packFixture();
    run("l -x " + arc);
    const std::uint64_t loads = session.archiveIndexLoads();
    const std::string workDir = (dir / "lh_tmp0").string() + "/";
    for (int k = 0; k < 20; ++k) {
        ASSERT_EQ(run("e -p -m1 " + arc + " " + workDir + " a.txt").status, 0);
    }
    run("l -x " + arc);
    EXPECT_EQ(session.archiveIndexLoads(), loads);
    // A change to the archive is seen at once. The listing of an archive not
    // indexed yet reads no index; the first one-member command reads it once.
    ASSERT_EQ(run("d -p " + arc + "  a.txt").status, 0);
    const auto entries = parseListing(run("l -x " + arc).output, arc.size());
    EXPECT_EQ(entries.size(), 4u);
    EXPECT_EQ(session.archiveIndexLoads(), loads);
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(run("e -p -m1 " + arc + " " + workDir + " src/main.c").status, 0);
    }
    EXPECT_EQ(parseListing(run("l -x " + arc).output, arc.size()).size(), 4u);
    EXPECT_EQ(session.archiveIndexLoads(), loads + 1);
}

// What one session keeps (an index, its name tables, a forgetting) is not
// seen by another, each reads the archive for itself.
TEST_F(CommandInterpreterTest, SessionsShareNothing) {
    packFixture();
    const std::string workDir = (dir / "lh_tmp0").string() + "/";
    ASSERT_EQ(run("e -p -m1 " + arc + " " + workDir + " a.txt").status, 0);
    ASSERT_NE(session.keptArchives().index(archive), nullptr);
    const std::uint64_t loads = session.archiveIndexLoads();

    Session other;
    EXPECT_EQ(other.keptArchives().index(archive), nullptr);
    EXPECT_EQ(other.archiveIndexLoads(), 0u);
    ASSERT_EQ(runCommand(other, "e -p -m1 " + arc + " " + workDir + " src/main.c", work).status, 0);
    EXPECT_EQ(other.archiveIndexLoads(), 1u);
    EXPECT_EQ(session.archiveIndexLoads(), loads);

    other.forgetKeptArchives();
    EXPECT_EQ(other.keptArchives().index(archive), nullptr);
    EXPECT_NE(session.keptArchives().index(archive), nullptr);
    ASSERT_EQ(run("e -p -m1 " + arc + " " + workDir + " a.txt").status, 0);
    EXPECT_EQ(session.archiveIndexLoads(), loads);
}

// An archive with more members than a named command may index whole is
// indexed with only the members its names may reach: every named command
// selects, lists, tests and extracts exactly what it does with the whole index.
TEST_F(CommandInterpreterTest, NamedCommandsOnAnArchiveTooLargeToIndexSelectTheSame) {
    writeFile(work / "README.TXT", "upper\n");
    writeFile(work / "readme.txt", "lower\n");
    writeFile(work / "docs/a.txt", "docs a\n");
    writeFile(work / "longfilename.txt", "long\n");
    writeFile(work / "a*.txt", "literal star\n");
    packFixture();
    for (const char* file :
         {"README.TXT", "readme.txt", "docs/a.txt", "longfilename.txt", "a*.txt"}) {
        ASSERT_EQ(run(std::string("a -x1 ") + arc + " \"" + file + "\"").status, 0);
    }
    const std::vector<std::string> commands = {
        "l -x " + arc + " a.txt",          // the top-level member alone
        "l -x " + arc + " -p docs/a.txt",  // by whole path
        "v " + arc + " README.TXT",        // case decides first
        "l " + arc + " Readme.Txt",        // then without regard to case
        "l " + arc + " LONGFILE.TXT",      // the 8.3 form
        "l " + arc + " *.c",               // a pattern
        "l " + arc + " a*.txt",            // a real name with a star
        "l " + arc + " src\\main.c",       // "\" separators
        "l " + arc + " nothing.txt a.txt", // one name reaches nothing
        "t " + arc + " *.c 日本語.txt",
        "e -m1 " + arc + " " + (dir / "out1").string() + "/ *.TXT",
        "x -m1 " + arc + " " + (dir / "out2").string() + "/ src/*",
    };
    std::vector<CommandResult> whole;
    for (const std::string& command : commands) {
        whole.push_back(run(command));
    }
    const auto out1 = kiri::test::entryNames(dir / "out1");
    fs::remove_all(dir / "out1");
    fs::remove_all(dir / "out2");
    const std::size_t budget = session.indexMemberBudget();
    session.setIndexMemberBudget(3);
    setMtime(archive, std::time(nullptr) - 60); // the cached index no longer serves
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const CommandResult some = run(commands[i]);
        EXPECT_EQ(some.status, whole[i].status) << commands[i];
        EXPECT_EQ(some.output, whole[i].output) << commands[i];
    }
    session.setIndexMemberBudget(budget);
    EXPECT_EQ(kiri::test::entryNames(dir / "out1"), out1);
    EXPECT_EQ(readFile(dir / "out2/src/main.c"), "int main() { return 0; }\n");
}

TEST_F(CommandInterpreterTest, RunsFromSeveralThreads) {
    packFixture();
    std::vector<std::thread> threads;
    std::vector<int> statuses(4, -1);
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            const fs::path out = dir / ("t" + std::to_string(i));
            statuses[i] = runCommand(session, "x " + arc + " " + out.string() + "/", work).status;
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(statuses[i], 0);
        EXPECT_EQ(readFile(dir / ("t" + std::to_string(i)) / "日本語.txt"), "にほんご\n");
    }
}

TEST(CommandModes, AreRememberedBySession) {
    Session session, other;
    EXPECT_EQ(session.backgroundMode(), 0); // the modes a session starts in
    EXPECT_EQ(session.cursorMode(), 1);
    session.setBackgroundMode(1);
    session.setCursorMode(0);
    EXPECT_EQ(session.backgroundMode(), 1);
    EXPECT_EQ(session.cursorMode(), 0);
    EXPECT_EQ(other.backgroundMode(), 0);
    EXPECT_EQ(other.cursorMode(), 1);
}

} // namespace

// Additions and deletions on an archive with more members than a change may
// index read its headers one by one instead: each change writes exactly the
// bytes it writes through the whole index. The archive holds two members of
// one path (as another archiver may leave them): a deletion takes both, an
// addition replaces the later.
TEST_F(CommandInterpreterTest, ChangesToAnArchiveTooLargeToIndexWriteTheSameBytes) {
    packFixture();
    // The fixture again behind itself, without the first end marker.
    std::string twice = readFile(archive);
    twice.pop_back();
    twice += readFile(archive);
    writeFile(work / "new.txt", "new\n");
    writeFile(work / "docs/b.txt", "docs b\n");
    writeFile(work / "docs/c.txt", "docs c\n");
    const fs::path indexed = dir / "indexed.lzh", walked = dir / "walked.lzh";
    writeFile(indexed, twice);
    writeFile(walked, twice);
    setMtime(work / "src/main.c", std::time(nullptr) - 3600);
    const std::size_t budget = session.indexMemberBudget();
    const std::vector<std::string> changes = {
        "a -x1 ARC new.txt",            // a new name: appended in place
        "a -x1 ARC docs/c.txt",         // another, planned from the walk before
        "a -x1 ARC docs/b.txt new.txt", // one new, one replaced: rewritten
        "u -x1 ARC src/main.c",         // not newer
        "u -x1 ARC a.txt",              // newer than neither copy: both older
        "d ARC new.txt",
        "d ARC 日本語.txt",  // both copies
        "d ARC src/*",       // a pattern (src/main.c, not below)
        "d ARC nothing.txt", // no such member, nothing written
    };
    for (const std::string& change : changes) {
        const auto on = [&](const fs::path& arcPath) {
            std::string command = change;
            command.replace(command.find("ARC"), 3, arcPath.string() + " ");
            return run(command);
        };
        session.setIndexMemberBudget(budget);
        const CommandResult whole = on(indexed);
        session.setIndexMemberBudget(3);
        const CommandResult some = on(walked);
        session.setIndexMemberBudget(budget);
        EXPECT_EQ(some.status, whole.status) << change;
        EXPECT_EQ(some.output, whole.output) << change;
        EXPECT_EQ(readFile(walked), readFile(indexed)) << change;
    }
    const auto entries =
        parseListing(run("l -x " + walked.string() + " ").output, walked.string().size() + 1);
    EXPECT_EQ(pathsOf(entries),
              (std::vector<std::string>{"a.txt", "src/lib/util.c", "my docs/read me.txt", "a.txt",
                                        "src/lib/util.c", "my docs/read me.txt", "docs/c.txt",
                                        "docs/b.txt"}));
    EXPECT_EQ(run("t " + walked.string() + " ").status, 0);
}

// The files of an addition are found while they are written, by a walk made
// once to plan and once to write: names that reach one path give it once,
// in the order of the first, and neither the archive nor the new file that
// replaces it goes into itself.
TEST_F(CommandInterpreterTest, NamesThatMeetGiveEachPathOnceAndTheArchiveIsNotTakenIn) {
    const struct Case {
        std::string command;
        std::vector<std::string> expected;
    } cases[] = {
        {"a -x1 ARC a.txt ./a.txt a.txt", {"a.txt"}},
        {"a -r2 -x1 ARC src src/lib", {"src/", "src/lib/", "src/lib/util.c", "src/main.c"}},
        {"a ARC *.txt a*", {"a.txt", "日本語.txt"}},
        {"a -r2 ARC src \"my docs\"",
         {"src/", "src/lib/", "src/lib/util.c", "src/main.c", "my docs/", "my docs/read me.txt"}},
    };
    for (const Case& c : cases) {
        fs::remove(archive);
        std::string command = c.command;
        command.replace(command.find("ARC"), 3, arc);
        const CommandResult result = run(command);
        ASSERT_EQ(result.status, 0) << command << "\n" << result.output;
        std::vector<std::string> paths;
        const auto written = Archive::open(archive);
        for (const Member& member : written->members()) {
            paths.push_back(member.path);
        }
        EXPECT_EQ(paths, c.expected) << command;
    }
    // The working directory into an archive inside it: made new (its
    // temporary file is in the tree when it is walked again to be written),
    // then added to in place.
    // More files than a first pass keeps to give again: the tree is walked
    // again to be written.
    for (int i = 0; i < 1100; ++i) {
        writeFile(work / "many" / (std::to_string(i) + ".txt"), std::to_string(i));
    }
    const std::string inside = (work / "self.lzh").string() + " ";
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            writeFile(work / "later.txt", "later\n");
        }
        const CommandResult result = run("a -r2 -x1 " + inside);
        ASSERT_EQ(result.status, 0) << result.output;
        std::vector<std::string> paths;
        const auto written = Archive::open(work / "self.lzh");
        for (const Member& member : written->members()) {
            paths.push_back(member.path);
        }
        EXPECT_EQ(std::count_if(
                      paths.begin(), paths.end(),
                      [](const std::string& p) { return p.find("self.lzh") != std::string::npos; }),
                  0)
            << round;
        EXPECT_EQ(paths.size(), round == 0 ? 1109u : 1110u) << round;
    }
}

namespace {

using Kind = MemberOutcome::Kind;

// The line of the text an outcome stands for.
std::string lineOf(const MemberOutcome& outcome, char command) {
    switch (outcome.kind) {
    case Kind::Extracted:
        return "extracted " + outcome.path;
    case Kind::Skipped:
        return "skipped   " + outcome.path + (outcome.reason.empty() ? "" : ": " + outcome.reason);
    case Kind::NotNewer:
        return command == 'e' ? "skipped   " + outcome.path + ": " + outcome.reason
                              : "not newer " + outcome.path;
    case Kind::Added:
    case Kind::Replaced:
        return "added     " + outcome.path;
    case Kind::Deleted:
        return "deleted " + outcome.path;
    case Kind::Tested:
        return "OK      " + outcome.path;
    case Kind::Failed:
        break;
    }
    return outcome.failureLine();
}

// Every line of a command's text that tells a member or a failure has its
// outcome, in the same order, and the counts are the outcomes'.
void expectRecordsMatchText(const CommandResult& result, char command) {
    std::vector<std::string> told;
    for (std::size_t start = 0; start < result.output.size();) {
        const std::size_t end = result.output.find('\n', start);
        const std::string line = result.output.substr(start, end - start);
        start = end == std::string::npos ? result.output.size() : end + 1;
        const bool summary =
            line.ends_with(" skipped") || line.ends_with(" tested OK") || line == "nothing to add";
        if (!summary) {
            told.push_back(line);
        }
    }
    std::vector<std::string> done, failed;
    CommandCounts counts;
    for (const MemberOutcome& outcome : result.members) {
        (outcome.kind == Kind::Failed ? failed : done).push_back(lineOf(outcome, command));
        counts.extracted += outcome.kind == Kind::Extracted;
        counts.skipped += outcome.kind == Kind::Skipped || outcome.kind == Kind::NotNewer;
        counts.added += outcome.kind == Kind::Added;
        counts.replaced += outcome.kind == Kind::Replaced;
        counts.deleted += outcome.kind == Kind::Deleted;
        counts.tested += outcome.kind == Kind::Tested;
        counts.failed += outcome.kind == Kind::Failed;
    }
    // The text tells the members done, then the failures.
    std::vector<std::string> expected = done;
    expected.insert(expected.end(), failed.begin(), failed.end());
    EXPECT_EQ(told, expected) << result.output;
    EXPECT_EQ(result.counts.extracted, counts.extracted);
    EXPECT_EQ(result.counts.skipped, counts.skipped);
    EXPECT_EQ(result.counts.added, counts.added);
    EXPECT_EQ(result.counts.replaced, counts.replaced);
    EXPECT_EQ(result.counts.deleted, counts.deleted);
    EXPECT_EQ(result.counts.tested, counts.tested);
    EXPECT_EQ(result.counts.failed, counts.failed);
}

struct Told {
    Kind kind;
    std::string path;
    std::string reason;
    bool operator==(const Told&) const = default;
};

std::vector<Told> toldOf(const CommandResult& result) {
    std::vector<Told> told;
    for (const MemberOutcome& outcome : result.members) {
        told.push_back({outcome.kind, outcome.path, outcome.reason});
    }
    return told;
}

} // namespace

TEST_F(CommandInterpreterTest, RecordsOfARunMatchItsText) {
    packFixture();
    const std::time_t past = std::time(nullptr) - 7200;
    const fs::path dest = dir / "dest";
    const std::string target = " " + dest.string() + "/ ";
    writeFile(work / "new.txt", "new\n");
    writeFile(work / "old.txt", "old\n");
    struct Case {
        std::function<void()> before;
        std::string command;
        int status;
        std::vector<Told> told;
    } cases[] = {
        {[&] { writeFile(dest / "a.txt", "in the way"); },
         "e -m0 -p " + arc + target + "a.txt src/main.c",
         0,
         {{Kind::Skipped, "a.txt", "already exists"}, {Kind::Extracted, "src/main.c", ""}}},
        {[&] { setMtime(dest / "a.txt", std::time(nullptr) + 3600); },
         "e -m1 -p " + arc + target + "a.txt",
         0,
         {{Kind::NotNewer, "a.txt", "not newer than the existing file"}}},
        {[] {},
         "a " + arc + " a.txt new.txt",
         0,
         {{Kind::Replaced, "a.txt", ""}, {Kind::Added, "new.txt", ""}}},
        {[&] {
             ASSERT_EQ(run("a " + arc + " old.txt").status, 0);
             setMtime(work / "old.txt", past);
         },
         "u " + arc + " old.txt missing.txt",
         1,
         {{Kind::NotNewer, "old.txt", ""}, {Kind::Failed, "missing.txt", "no such file"}}},
        {[] {},
         "d " + arc + " new.txt no.c",
         1,
         {{Kind::Failed, "no.c", "no such member"}, {Kind::Deleted, "new.txt", ""}}},
        {[] {}, "t " + arc + " a.txt", 0, {{Kind::Tested, "a.txt", ""}}},
    };
    for (Case& c : cases) {
        c.before();
        const CommandResult result = run(c.command);
        SCOPED_TRACE(c.command);
        EXPECT_EQ(result.status, c.status) << result.output;
        EXPECT_EQ(toldOf(result), c.told) << result.output;
        expectRecordsMatchText(result, c.command[0]);
        EXPECT_TRUE(result.reason.empty());
    }

    // A listing counts its members and leaves the record to its text.
    const CommandResult listing = run("l -x " + arc);
    EXPECT_EQ(listing.counts.listed, 6u);
    EXPECT_TRUE(listing.members.empty());

    // A command that cannot run: its reason, and no members.
    const CommandResult refused = run("d " + arc);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.reason, "d: name the members to delete");
    EXPECT_EQ(refused.output, refused.reason + "\n");
    EXPECT_TRUE(refused.members.empty());
}

TEST_F(CommandInterpreterTest, RecordsOfADamagedArchiveNameTheFailedMember) {
    packFixture();
    const auto members = Archive::open(archive)->members();
    const std::string bytes = readFile(archive);
    const std::string damaged = (dir / "damaged.lzh").string();
    writeFile(damaged, bytes.substr(0, members.back().dataOffset + 2));
    const CommandResult extract = run("x " + damaged + " " + (dir / "rescued/").string());
    ASSERT_EQ(extract.status, 1) << extract.output;
    expectRecordsMatchText(extract, 'x');
    EXPECT_EQ(extract.counts.extracted, 4u);
    ASSERT_FALSE(extract.members.empty());
    const MemberOutcome& failed = extract.members.back();
    EXPECT_EQ(failed.kind, Kind::Failed);
    EXPECT_EQ(failed.path, "my docs/read me.txt");
    EXPECT_FALSE(failed.reason.empty());

    // A header cut short is the archive's own failure, without a member.
    const std::string truncated = (dir / "truncated.lzh").string();
    writeFile(truncated, bytes.substr(0, members.back().headerOffset + 5));
    const CommandResult all = run("x " + truncated + " " + (dir / "rescued2/").string());
    ASSERT_EQ(all.status, 1) << all.output;
    expectRecordsMatchText(all, 'x');
    ASSERT_FALSE(all.members.empty());
    EXPECT_TRUE(all.members.back().path.empty());
    EXPECT_TRUE(all.members.back().reason.starts_with("archive damaged: ")) << all.output;

    // With the text handed to a hook only the failures are kept, and the
    // counts are whole.
    CommandHooks hooks;
    std::string streamed;
    hooks.output = [&](std::string_view piece) { streamed += piece; };
    const CommandResult hooked =
        runCommand(session, "x " + damaged + " " + (dir / "rescued3/").string(), work, hooks);
    EXPECT_EQ(hooked.counts.extracted, 4u);
    EXPECT_EQ(hooked.counts.failed, 1u);
    ASSERT_EQ(hooked.members.size(), 1u);
    EXPECT_EQ(hooked.members.front().path, "my docs/read me.txt");
}
