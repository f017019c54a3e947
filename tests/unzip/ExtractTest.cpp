// Extraction as the window asks for it: names as it sends them, overwriting,
// the methods this libzip reads, and the archive kept open between runs.

#include "ZipBuilder.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "unzip/Command.h"
#include "unzip/Session.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kiri;
using namespace kiri::test;

namespace {

// Runs extraction against archives built in memory or made by zip and 7z, then checks the status,
// the messages and the files on disk. Most tests follow one path: entries become a ZIP file in a
// temporary directory, a session runs a command or a direct request on it, and the target is read
// back. The session is the shared state: it keeps an archive open between runs and counts its
// opens, which several tests rely on. Others change state of the whole process, such as the umask
// or the time zone, and put it back. The last two start the real program, because they need a
// process of its own.
ZipEntry entry(std::string name, std::string data) {
    ZipEntry e;
    e.name = std::move(name);
    e.data = std::move(data);
    return e;
}

// Writes the command in the window's form, with two blanks before the target and a slash after it.
// Nothing is quoted here: a name with blanks must come quoted already, and "a.txt b.txt" asks for
// two members. The -o lets repeated runs into one target replace their files, and -j drops the
// members' directories.
std::string extractCommand(const std::filesystem::path& archive, const std::filesystem::path& out,
                           const std::string& name) {
    return " -xv -o -j " + archive.string() + "  " + out.string() + "/ " + name;
}

} // namespace

TEST(Extract, NamesAreMatchedExactlyFirstThenIgnoringCaseFirstListedWins) {
    unzip::Session session;
    TempDir dir;
    writeFile(dir / "names.zip",
              buildZip({entry("Docs/ReadMe.txt", "readme"), entry("a.txt", "lower"),
                        entry("A.TXT", "upper"), entry("dup.txt", "first"),
                        entry("dup.txt", "second"), entry("with space/q\"uote.txt", "quoted"),
                        entry("straße/ärger.txt", "umlauts")}));
    struct Case {
        std::string sent; // as it stands in the command
        std::string file; // written in the target
        std::string content;
    };
    // One session: the first lookups scan the members, the later ones go
    // through the name table; "dup.txt" is asked for both ways.
    const std::vector<Case> cases = {
        {"dup.txt", "dup.txt", "first"},
        {"Docs/ReadMe.txt", "ReadMe.txt", "readme"},
        {"DOCS/ReadMe.txt", "ReadMe.txt", "readme"}, // directory text upper-cased
        {"A.TXT", "A.TXT", "upper"},
        {"a.txt", "a.txt", "lower"},
        {"a.TXT", "a.txt", "lower"}, // no exact match: the first listed of the equals
        {"dup.txt", "dup.txt", "first"},
        {"STRASSE/ÄRGER.TXT", "ärger.txt", "umlauts"}, // as Qt upper-cases "straße/ärger.txt"
        {"\"with space/q\"\"uote.txt\"", "q\"uote.txt", "quoted"},
    };
    // And each in a session of its own, as the terminal tool runs it: the
    // archive opened with only what the name gives.
    for (const auto& c : cases) {
        // A failure inside the loops then names the case it belongs to.
        SCOPED_TRACE(c.sent);
        std::filesystem::path out = dir / "out";
        for (const bool alone : {false, true}) {
            // The target is emptied before each run; otherwise the file of the run before would
            // still be there and the comparison of the whole tree would fail.
            std::filesystem::remove_all(out);
            unzip::Session own;
            unzip::CommandResult result = unzip::runCommand(
                alone ? own : session, extractCommand(dir / "names.zip", out, c.sent));
            ASSERT_EQ(result.status, 0) << result.output << (alone ? " (alone)" : "");
            // Comparing the whole tree, not one file, also catches a second member written by
            // mistake, such as "A.TXT" next to "a.txt".
            EXPECT_EQ(readTree(out), (std::map<std::string, std::string>{{c.file, c.content}}))
                << (alone ? "alone" : "in the shared session");
        }
    }

    unzip::CommandResult missing = unzip::runCommand(
        session, extractCommand(dir / "names.zip", dir / "out", "a.txt nothere.txt"));
    // One found name does not hide the missing one: the status is 1 and the message gives the name
    // as it was asked for.
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("nothere.txt: no such member"), std::string::npos);

    // Extracting everything keeps the first of two members with one name.
    unzip::CommandResult all =
        unzip::extractMembers(session, {dir / "names.zip", dir / "all", {}, false, false});
    // An empty list of names asks for every member. Overwriting is off in this request, and the
    // second "dup.txt" must neither replace the first nor turn the status into a failure.
    ASSERT_EQ(all.status, 0) << all.output;
    EXPECT_EQ(readFile(dir / "all/dup.txt"), "first");
}

TEST(Extract, OverwritesWithDashOAndKeepsExistingFilesWithout) {
    unzip::Session session;
    TempDir dir;
    writeFile(dir / "a.zip", buildZip({entry("f.txt", "new content")}));
    writeFile(dir / "out/f.txt", "old");
    // The old file is made read-only as well, so the replacement further down has to succeed on a
    // file whose own mode forbids writing. Owner read stays, because the test reads the content
    // back in between.
    std::filesystem::permissions(dir / "out/f.txt", std::filesystem::perms::owner_read);

    unzip::CommandResult keep =
        unzip::extractMembers(session, {dir / "a.zip", dir / "out", {}, false, false});
    // A file left alone is not an error: the status stays 0 and the output says what was skipped.
    EXPECT_EQ(keep.status, 0);
    EXPECT_NE(keep.output.find("skipped: "), std::string::npos) << keep.output;
    EXPECT_EQ(readFile(dir / "out/f.txt"), "old");

    unzip::CommandResult replace =
        unzip::runCommand(session, extractCommand(dir / "a.zip", dir / "out", "f.txt"));
    ASSERT_EQ(replace.status, 0) << replace.output;
    EXPECT_EQ(readFile(dir / "out/f.txt"), "new content");
}

TEST(Extract, UnixModesWithoutSetIdBits) {
    unzip::Session session;
    ZipEntry tool = entry("tool.sh", "#!/bin/sh\n");
    // The Unix mode sits in the upper 16 bits: 0100000 for a regular file, 04000 for set-uid and
    // 0755 for the permissions. The set-uid bit has to be gone from the extracted file.
    tool.externalAttributes = 0104755u << 16; // set-uid, rwxr-xr-x
    ZipEntry dos = entry("readonly.txt", "r");
    // With host 0 the low byte holds DOS attributes. The read-only bit has to end as a mode
    // without write permission, 0444 under the umask set below.
    dos.host = 0;
    dos.externalAttributes = 0x21; // archive + read-only
    TempDir dir;
    writeFile(dir / "modes.zip", buildZip({tool, dos}));
    // The umask belongs to the whole process, so it is fixed for this one call and put back before
    // the first ASSERT can leave the test. Under 022 neither 0755 nor 0444 loses a bit, which
    // makes the modes below exact whatever the umask was at the start.
    mode_t mask = umask(022);
    unzip::CommandResult result =
        unzip::extractMembers(session, {dir / "modes.zip", dir / "out", {}, true, true});
    umask(mask);
    ASSERT_EQ(result.status, 0) << result.output;
    struct stat st;
    ASSERT_EQ(stat((dir / "out/tool.sh").c_str(), &st), 0);
    // Masking with 07777 drops the file type but keeps the set-id bits, so a set-uid bit that
    // survived would show as 04755.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(stat((dir / "out/readonly.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST(Extract, MethodsOfPeersAsFarAsThisLibzipReadsThem) {
    unzip::Session session;
    struct Case {
        std::string title;
        std::vector<std::string> command; // makes "m.zip" from "data.txt"
        bool supported;
    };
    const std::vector<Case> cases = {
        {"zip stored", {"zip", "-q", "-0", "m.zip", "data.txt"}, true},
        {"zip deflated", {"zip", "-q", "-9", "m.zip", "data.txt"}, true},
        {"zip bzip2", {"zip", "-q", "-Z", "bzip2", "m.zip", "data.txt"}, true},
        {"7z bzip2", {"7z", "a", "-tzip", "-mm=BZip2", "m.zip", "data.txt"}, true},
        {"7z deflate64", {"7z", "a", "-tzip", "-mm=Deflate64", "m.zip", "data.txt"}, false},
        {"7z LZMA", {"7z", "a", "-tzip", "-mm=LZMA", "m.zip", "data.txt"}, false},
        {"7z PPMd", {"7z", "a", "-tzip", "-mm=PPMd", "m.zip", "data.txt"}, false},
    };
    const std::string data = sampleText(200000, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // A case whose program is not found is passed over, and the remaining cases still run.
        if (!findProgram(c.command[0])) {
            continue;
        }
        // Each case gets a directory of its own: the archive is called "m.zip" every time, and zip
        // adds to an archive that already exists rather than starting afresh.
        TempDir dir;
        writeFile(dir / "data.txt", data);
        ProcessResult made = runProcess(c.command, dir.path());
        ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
        unzip::CommandResult result =
            unzip::runCommand(session, extractCommand(dir / "m.zip", dir / "out", "data.txt"));
        if (c.supported) {
            ASSERT_EQ(result.status, 0) << result.output;
            EXPECT_EQ(readFile(dir / "out/data.txt"), data);
        } else {
            // An unsupported method is a failure of the member, status 1, not of the archive,
            // status 2. No file may remain under the member's name, not even an empty one.
            EXPECT_EQ(result.status, 1);
            EXPECT_NE(result.output.find("not supported"), std::string::npos) << result.output;
            EXPECT_FALSE(std::filesystem::exists(dir / "out/data.txt"));
        }
    }
}

TEST(Extract, PasswordProtectedMemberIsReportedNotExtracted) {
    unzip::Session session;
    KIRI_REQUIRE_PROGRAM("zip");
    TempDir dir;
    writeFile(dir / "secret.txt", "secret");
    writeFile(dir / "plain.txt", "plain");
    // The password applies to the members added by this call. The second call adds "plain.txt" to
    // the same archive without one, so "s.zip" holds an encrypted member and a readable one.
    ASSERT_EQ(runProcess({"zip", "-q", "-P", "pw", "s.zip", "secret.txt"}, dir.path()).exitCode, 0);
    ASSERT_EQ(runProcess({"zip", "-q", "s.zip", "plain.txt"}, dir.path()).exitCode, 0);
    unzip::CommandResult result = unzip::runCommand(
        session, extractCommand(dir / "s.zip", dir / "out", "secret.txt plain.txt"));
    // The encrypted member makes the status 1, but it must not stop the run: "plain.txt", named
    // after it, is still extracted.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("secret.txt: encrypted"), std::string::npos) << result.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "out/secret.txt"));
    EXPECT_EQ(readFile(dir / "out/plain.txt"), "plain");
}

TEST(Extract, ArchiveStaysOpenWhileUnchangedAndIsReadAgainWhenChanged) {
    unzip::Session session;
    TempDir dir;
    std::filesystem::path archive = dir / "kept.zip";
    writeFile(archive, buildZip({entry("a.txt", "one"), entry("b.txt", "two")}));
    // The first command keeps only the member it names; the next one,
    // naming another, opens the archive whole, which then serves the rest.
    for (const char* name : {"a.txt", "b.txt", "a.txt"}) {
        ASSERT_EQ(unzip::runCommand(session, extractCommand(archive, dir / "out", name)).status, 0);
    }
    ASSERT_EQ(unzip::listArchive(session, archive, unzip::ListingStyle::Verbose).status, 0);
    // Five commands would mean four runs too many if each opened the archive: "a.txt" is the first
    // open and "b.txt" the second, while the second "a.txt" and the listing are served from what
    // is already open.
    EXPECT_EQ(session.archiveOpenCount(), 2u);

    // Same size, new content: the modification time tells it apart.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The pause before this write lets the file's time move on. With "one" and "ONE" equally long,
    // two writes within one clock step could leave size and time the same, and the archive would
    // look unchanged.
    writeFile(archive, buildZip({entry("a.txt", "ONE"), entry("b.txt", "TWO")}));
    ASSERT_EQ(unzip::runCommand(session, extractCommand(archive, dir / "out", "a.txt")).status, 0);
    EXPECT_EQ(readFile(dir / "out/a.txt"), "ONE");
    EXPECT_EQ(session.archiveOpenCount(), 3u);
}

TEST(Extract, SessionsKeepTheirOwnArchivesAndCountTheirOwnOpens) {
    TempDir dir;
    const std::filesystem::path kept = dir / "kept.zip";
    const std::filesystem::path other = dir / "other.zip";
    writeFile(kept, buildZip({entry("a.txt", "one")}));
    writeFile(other, buildZip({entry("a.txt", "other")}));
    // Every run writes "a.txt" into the same target and replaces it, so the content at the end
    // tells which archive the last run read.
    auto extract = [&](unzip::Session& session, const std::filesystem::path& archive) {
        return unzip::runCommand(session, extractCommand(archive, dir / "out", "a.txt")).status;
    };
    unzip::Session first;
    unzip::Session second;
    ASSERT_EQ(extract(first, kept), 0);
    // The archive the first keeps open is not the second's to use.
    ASSERT_EQ(extract(second, kept), 0);
    EXPECT_EQ(first.archiveOpenCount(), 1u);
    EXPECT_EQ(second.archiveOpenCount(), 1u);
    // Nor does the second, turning to another archive, take the first's away.
    ASSERT_EQ(extract(second, other), 0);
    ASSERT_EQ(extract(first, kept), 0);
    // The last run was the first session's on "kept.zip", so the file holds "one" and not "other".
    EXPECT_EQ(readFile(dir / "out/a.txt"), "one");
    // The first session used its archive twice on one open. The second opened "kept.zip" and then
    // "other.zip", which makes two.
    EXPECT_EQ(first.archiveOpenCount(), 1u);
    EXPECT_EQ(second.archiveOpenCount(), 2u);
}

TEST(Extract, ConcurrentRunsAreSerialised) {
    unzip::Session session;
    TempDir dir;
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 50; ++i) {
        // The index seeds the text, so the members differ and a mixed-up one can be told from the
        // right one.
        entries.push_back(entry("m" + std::to_string(i) + ".txt", sampleText(2000, i)));
    }
    writeFile(dir / "a.zip", buildZip(entries));
    writeFile(dir / "b.zip", buildZip({entry("m0.txt", "other archive")}));
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The rest is
        // captured by reference, which holds since all threads are joined before those objects go
        // away.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // Even threads take m0 to m49 from "a.zip" while odd ones ask "b.zip" for "m0.txt"
                // 50 times. The one session is thus asked for two archives at once, and both have
                // a member named "m0.txt".
                std::filesystem::path archive = (t % 2) ? dir / "b.zip" : dir / "a.zip";
                // Each thread has its own target, so no thread can cover up another's wrong file.
                auto out = dir / ("out" + std::to_string(t));
                std::string name = (t % 2) ? "m0.txt" : "m" + std::to_string(i) + ".txt";
                if (unzip::runCommand(session, extractCommand(archive, out, name)).status != 0) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // The threads only count failures; checks on the count and the files wait until every thread
    // has been joined.
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(readFile(dir / "out0/m49.txt"), sampleText(2000, 49));
    EXPECT_EQ(readFile(dir / "out1/m0.txt"), "other archive");
}

TEST(Extract, DosTimesAreLocalTimesAcrossDaylightSaving) {
    unzip::Session session;
    const char* saved = std::getenv("TZ");
    // The value is copied because a later setenv may change or free the text that getenv points
    // to.
    std::string previous = saved ? saved : "";
    setenv("TZ", "Europe/Berlin", 1);
    // Makes the C library take up the zone just set, before any local time is worked out.
    tzset();
    struct Case {
        int month, day, hour, minute;
    };
    // Winter, summer, and 02:30 on the night the clocks go forward (no such
    // local time: it means what mktime makes of it).
    const std::vector<Case> cases = {
        {1, 15, 12, 0}, {7, 1, 12, 0}, {3, 31, 2, 30}, {10, 27, 2, 30}};
    std::vector<ZipEntry> entries;
    for (const auto& c : cases) {
        ZipEntry e = entry("t" + std::to_string(entries.size()), "x");
        // The date is packed as years since 1980 from bit 9, the month from bit 5 and the day
        // below. 15 January 2024 gives 44 << 9 | 1 << 5 | 15, which is 22575.
        e.dosDate = static_cast<std::uint16_t>(((2024 - 1980) << 9) | (c.month << 5) | c.day);
        // The hour starts at bit 11 and the minute at bit 5, so 02:30 is 4096 + 960 = 5056. The
        // low five bits count two-second steps and stay zero here.
        e.dosTime = static_cast<std::uint16_t>((c.hour << 11) | (c.minute << 5));
        entries.push_back(e);
    }
    TempDir dir;
    writeFile(dir / "times.zip", buildZip(entries));
    unzip::CommandResult result =
        unzip::extractMembers(session, {dir / "times.zip", dir / "out", {}, true, true});
    EXPECT_EQ(result.status, 0) << result.output;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A fresh structure for each case, as mktime rewrites the one it is given.
        std::tm tm{};
        tm.tm_year = 124, tm.tm_mon = cases[i].month - 1, tm.tm_mday = cases[i].day;
        // With tm_isdst at -1 mktime decides from the zone's rules whether summer time applies. A
        // fixed 0 or 1 would put either the January or the July case an hour off. On 27 October
        // 02:30 comes twice, and the choice is again left to mktime.
        tm.tm_hour = cases[i].hour, tm.tm_min = cases[i].minute, tm.tm_isdst = -1;
        std::time_t expected = std::mktime(&tm);
        struct stat st;
        ASSERT_EQ(stat((dir / "out" / ("t" + std::to_string(i))).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, expected) << i;
    }
    // An unset variable and an empty one mean different zones, so a variable that was not there is
    // removed rather than set to the empty text.
    if (saved) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

// Extracting with directories gives directory members their modes and times
// after their contents: a read-only directory ends read-only, and writing a
// file into a directory does not leave it with the time of the run.
TEST(Extract, DirectoriesGetTheirModesAndTimesAfterTheirContents) {
    unzip::Session session;
    KIRI_REQUIRE_PROGRAM("zip");
    TempDir dir;
    makeTree(dir / "src", {{"ro/sub/f.txt", "f"}, {"ro/g.txt", "g"}});
    const std::time_t when = 1500000000;
    for (const char* path : {"ro/sub/f.txt", "ro/g.txt", "ro/sub", "ro"}) {
        const timespec times[2] = {{when, 0}, {when, 0}};
        // Times are set once the tree is complete, since creating an entry in a directory renews
        // that directory's own time.
        ASSERT_EQ(utimensat(AT_FDCWD, (dir / "src" / path).c_str(), times, 0), 0);
    }
    // Write permission goes last, after everything in "ro" exists. Changing the mode leaves the
    // modification time as it was set.
    std::filesystem::permissions(dir / "src/ro", std::filesystem::perms(0555));
    // Run from inside "src" so that member names start with "ro/". With -r zip also stores the
    // directories themselves, and their modes and times are what is checked.
    const ProcessResult zip =
        runProcess({"zip", "-qr", (dir / "d.zip").string(), "ro"}, dir / "src");
    ASSERT_EQ(zip.exitCode, 0) << zip.err;
    const unzip::CommandResult result =
        unzip::extractMembers(session, {dir / "d.zip", dir / "out", {}, false, false});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(readFile(dir / "out/ro/sub/f.txt"), "f");
    struct stat st;
    ASSERT_EQ(stat((dir / "out/ro").c_str(), &st), 0);
    // Mode 0555 would keep an ordinary user from creating "sub" or "g.txt" inside, so it can only
    // be right here if it was applied after the contents.
    EXPECT_EQ(st.st_mode & 07777, 0555u);
    EXPECT_EQ(st.st_mtime, when);
    ASSERT_EQ(stat((dir / "out/ro/sub").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, when);
    // Entries cannot be removed from a directory without write permission, so both trees get it
    // back before the temporary directory is cleared away. Adding the bits leaves the others as
    // they are.
    for (const char* ro : {"src/ro", "out/ro"}) {
        std::filesystem::permissions(dir / ro, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
    }
}

// Hidden temporaries of killed extractions are removed by the next one into
// their directory; one whose writer still holds its flock stays.
TEST(Extract, TheNextExtractionRemovesTheTemporariesKilledOnesLeft) {
    TempDir dir;
    writeFile(dir / "a.zip", buildZip({entry("a.txt", "alpha"), entry("sub/b.txt", "bravo")}));
    // The names to be removed are ".kiri-unzip-" and ten digits or small letters. One lies in the
    // target and one in "sub", which the archive also writes into.
    const std::vector<std::string> orphans = {".kiri-unzip-0123456789",
                                              "sub/.kiri-unzip-abcdefghij"};
    // The first has the right form and stays because of its lock. The others miss the form by one
    // thing each: nine characters instead of ten, capitals, another prefix, or a letter in front
    // of the dot.
    const std::vector<std::string> kept = {".kiri-unzip-zzzzzzzzzz", ".kiri-unzip-012345678",
                                           ".kiri-unzip-ABCDEFGHIJ", ".kiri-0123456789abcdef",
                                           "x.kiri-unzip-0123456789"};
    for (const auto& name : orphans) {
        writeFile(dir / "out" / name, "left by a killed extraction");
    }
    for (const auto& name : kept) {
        writeFile(dir / "out" / name, "not an orphan");
    }
    // Close-on-exec keeps the descriptor out of the program started below, so the lock stays held
    // by the test alone.
    const int live = open((dir / "out" / kept.front()).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(live, LOCK_EX | LOCK_NB), 0);
    const auto result = runProcess({builtProgram("kiri-unzip").string(), "x",
                                    (dir / "a.zip").string(), (dir / "out/").string()});
    // Closing the descriptor gives up the lock, so it has to wait until the program has finished.
    close(live);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    for (const auto& name : orphans) {
        EXPECT_FALSE(std::filesystem::exists(dir / "out" / name)) << name;
    }
    for (const auto& name : kept) {
        EXPECT_EQ(readFile(dir / "out" / name), "not an orphan") << name;
    }
    EXPECT_EQ(readFile(dir / "out/sub/b.txt"), "bravo");
}

// Under a file-size limit the write fails with EFBIG instead of SIGXFSZ
// killing the tool: a clear message, status 1, nothing left in the target.
TEST(Extract, AFileSizeLimitFailsTheMemberCleanly) {
    TempDir dir;
    // 3 << 20 is 3 MiB, three times the limit set below, so the write is bound to run into it.
    ZipEntry big = entry("big.bin", randomBytes(3 << 20, 3));
    writeFile(dir / "big.zip", buildZip({big}));
    writeFile(dir / "over/big.bin", "in the way\n");
    for (const char* target : {"new/", "over/"}) {
        // A limit on file size holds for a whole process and its hard part cannot be raised again
        // without privilege. It is therefore set in a child and kept across execl by the program.
        const pid_t pid = fork();
        if (pid == 0) {
            const rlimit limit{1 << 20, 1 << 20};
            // Standard error goes to a file beside the target, not in it, so the listing of the
            // target is not disturbed. O_TRUNC clears the message of the first turn.
            const int err = open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || dup2(err, 2) < 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                // _exit leaves the child without running destructors or exit handlers; the
                // temporary directory belongs to the parent. Status 127 cannot be taken for the 1
                // the test expects.
                _exit(127);
            }
            const std::string program = builtProgram("kiri-unzip").string();
            execl(program.c_str(), program.c_str(), "x", "-o", (dir / "big.zip").c_str(),
                  (dir / target).c_str(), nullptr);
            // Reached only if execl fails, since a successful call does not return.
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Had SIGXFSZ ended the program, there would be no exit status to read; this check
        // separates that from an ordinary failure.
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1) << target;
        EXPECT_NE(readFile(dir / "err.txt").find("File too large"), std::string::npos)
            << readFile(dir / "err.txt");
        std::vector<std::string> names;
        for (const auto& file : std::filesystem::directory_iterator(dir / target)) {
            names.push_back(file.path().filename().string());
        }
        // The whole target is listed, so a leftover under any name would show. "new/" must exist
        // and be empty, while "over/" holds just the file that was there before.
        EXPECT_EQ(names, std::string(target) == "new/" ? std::vector<std::string>{}
                                                       : std::vector<std::string>{"big.bin"});
    }
    // Even with -o the old file keeps its content when its replacement cannot be written in full.
    EXPECT_EQ(readFile(dir / "over/big.bin"), "in the way\n");
}
