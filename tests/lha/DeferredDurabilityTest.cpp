// Changes whose flushes a session defers to the end of a series of them
// (Session::deferDurability()): what other readers and writers see
// meanwhile, what a kill between the changes leaves, and the commands of
// the same session in between.
#include "lha/CommandInterpreter.h"
#include "lha/Session.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace kiri::lha;
using kiri::test::TempDir;
using kiri::test::writeFile;

namespace {

class DeferredDurabilityTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
            writeFile(dir / name, std::string(name) + " holds some text\n");
        }
        archive = dir / "arc.lzh";
    }
    CommandResult run(Session& through, const std::string& command,
                      const CommandHooks& hooks = {}) {
        return runCommand(through, command, dir.path(), hooks);
    }
    // What a reader that keeps nothing of before finds: "N of N members
    // tested OK", or the failure.
    std::string tested() {
        Session reader;
        const CommandResult test = run(reader, "t arc.lzh");
        const std::size_t ok = test.output.find(" members tested OK");
        if (test.status != 0 || ok == std::string::npos) {
            return test.output;
        }
        const std::size_t start = test.output.rfind('\n', ok);
        return test.output.substr(start == std::string::npos ? 0 : start + 1,
                                  ok - (start == std::string::npos ? 0 : start + 1));
    }
    std::string listed() {
        Session reader;
        return run(reader, "l arc.lzh").output;
    }

    TempDir dir;
    fs::path archive;
    Session session;
};

TEST_F(DeferredDurabilityTest, OthersSeeTheArchiveAsBeforeUntilTheChangesAreMadeDurable) {
    ASSERT_EQ(run(session, "a arc.lzh a.txt").status, 0);
    session.deferDurability();
    for (const char* command : {"a arc.lzh b.txt", "a arc.lzh c.txt", "u arc.lzh d.txt"}) {
        const CommandResult result = run(session, command);
        ASSERT_EQ(result.status, 0) << command << ": " << result.output;
    }
    EXPECT_EQ(tested(), "1 of 1");
    // The lock stays with the deferred changes: another change waits.
    Session other;
    CommandHooks giveUp;
    giveUp.waitForArchive = [](const fs::path&, bool) { return false; };
    EXPECT_EQ(run(other, "a arc.lzh d.txt", giveUp).status, 2);

    EXPECT_EQ(session.makeDurable(), "");
    EXPECT_EQ(tested(), "4 of 4");
    // Flushed one by one again, and the lock let go.
    ASSERT_EQ(run(other, "d arc.lzh a.txt").status, 0);
    EXPECT_EQ(tested(), "3 of 3");
}

// A kill between deferred changes leaves the archive as it was before one
// of them: the next change cuts what could not be reached and goes on.
TEST_F(DeferredDurabilityTest, AKillBetweenDeferredChangesLeavesASoundArchive) {
    struct Case {
        bool archiveBefore;
        std::vector<std::string> commands; // run by the killed process
        std::string testedAfterKill;
        std::string testedAfterNextChange;
    };
    const std::vector<Case> cases = {
        // The change that makes the archive renames it into place whole.
        {false, {"a arc.lzh a.txt", "a arc.lzh b.txt", "a arc.lzh c.txt"}, "1 of 1", "2 of 2"},
        {true, {"a arc.lzh b.txt", "a arc.lzh c.txt"}, "1 of 1", "2 of 2"},
        // A replacement rewrites the archive with what was appended before.
        {true, {"a arc.lzh b.txt", "a arc.lzh a.txt", "a arc.lzh c.txt"}, "2 of 2", "3 of 3"},
    };
    for (const Case& c : cases) {
        fs::remove(archive);
        if (c.archiveBefore) {
            Session maker;
            ASSERT_EQ(run(maker, "a arc.lzh a.txt").status, 0);
        }
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            Session killed;
            killed.deferDurability();
            int failed = 0;
            for (const std::string& command : c.commands) {
                failed += runCommand(killed, command, dir.path()).status != 0;
            }
            const char done = failed == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &done, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char done = 0;
        ASSERT_EQ(::read(ready[0], &done, 1), 1);
        ::close(ready[0]);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_EQ(done, 'y') << c.commands.front();
        EXPECT_EQ(tested(), c.testedAfterKill) << c.commands.back();
        Session next;
        ASSERT_EQ(run(next, "a arc.lzh d.txt").status, 0);
        EXPECT_EQ(tested(), c.testedAfterNextChange) << c.commands.back();
    }
}

// Commands of the deferring session itself between its appends: each sees
// every member added before, and nothing is lost when the session reads
// the archive anew.
TEST_F(DeferredDurabilityTest, TheSessionsOwnCommandsBetweenDeferredChanges) {
    ASSERT_EQ(run(session, "a arc.lzh a.txt").status, 0);
    session.deferDurability();
    ASSERT_EQ(run(session, "a arc.lzh b.txt").status, 0);
    session.forgetKeptArchives(); // the next append reads the file again
    ASSERT_EQ(run(session, "a arc.lzh c.txt").status, 0);
    ASSERT_EQ(run(session, "a arc.lzh a.txt").status, 0); // a replacement: a rewrite
    ASSERT_EQ(run(session, "a arc.lzh d.txt").status, 0);
    const CommandResult list = run(session, "l arc.lzh");
    ASSERT_EQ(list.status, 0) << list.output;
    EXPECT_NE(list.output.find("   4 files"), std::string::npos) << list.output;
    ASSERT_EQ(run(session, "d arc.lzh b.txt").status, 0);
    ASSERT_EQ(run(session, "a arc.lzh b.txt").status, 0);
    EXPECT_EQ(session.makeDurable(), "");
    EXPECT_EQ(tested(), "4 of 4");
    const std::string names = listed();
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
        EXPECT_NE(names.find(name), std::string::npos) << name << "\n" << names;
    }
}

} // namespace
