#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kiri::test::builtProgram;
using kiri::test::readFile;
using kiri::test::runProcess;
using kiri::test::TempDir;
using kiri::test::writeFile;

namespace {

class KiriLhaTest : public testing::Test {
protected:
    kiri::test::ProcessResult lha(std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.begin(), builtProgram("kiri-lha").string());
        return runProcess(args, dir.path(), input);
    }

    void makeArchive() {
        writeFile(dir / "b.txt", "bravo\n");
        writeFile(dir / "日本語の名前.txt", "にほんご\n");
        writeFile(dir / "-dash file.txt", "dash\n");
        const auto result = lha({"a", "t.lzh", "b.txt", "日本語の名前.txt", "-dash file.txt"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }

    TempDir dir;
};

TEST_F(KiriLhaTest, HelpVersionAndUsage) {
    const auto help = lha({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* text : {"Usage: kiri-lha",
                             "  l ",
                             "  v ",
                             "  t ",
                             "  e ",
                             "  x ",
                             "  a ",
                             "  u ",
                             "  d ",
                             "-p ",
                             "-x1",
                             "-x0",
                             "-c1",
                             "-m0",
                             "-m1",
                             "-m2",
                             "-r0",
                             "-r2",
                             "-o7",
                             "-h0",
                             "Exit status",
                             "code page 932"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    }
    const auto version = lha({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.starts_with("kiri-lha ")) << version.out;
    const auto none = lha({});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("Usage"), std::string::npos);
}

TEST_F(KiriLhaTest, ListShowsJapaneseNamesInUtf8OnStandardOutput) {
    makeArchive();
    const auto list = lha({"l", "t.lzh"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_TRUE(list.err.empty()) << list.err;
    EXPECT_NE(list.out.find("\n日本語の名前.txt\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\n-dash file.txt\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("     3 files "), std::string::npos) << list.out;
    const auto test = lha({"t", "t.lzh"});
    EXPECT_EQ(test.exitCode, 0) << test.err;
}

TEST_F(KiriLhaTest, ExitStatusesAndMessagesOnStandardError) {
    makeArchive();
    writeFile(dir / "junk.lzh", std::string(100, 'j'));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string inErr;
    } cases[] = {
        {{"l", "junk.lzh"}, 2, "kiri-lha: "},
        {{"l", "absent.lzh"}, 2, "kiri-lha: "},
        {{"z", "t.lzh"}, 2, "unknown command"},
        {{"e", "-q", "t.lzh"}, 2, "-q"},
        {{"e", "t.lzh", "out/", "nope.txt"}, 1, "nope.txt"},
        {{"a", "t.lzh", "no-such-file"}, 1, "no-such-file"},
        {{"e", "t.lzh", "out/", "-dash file.txt"}, 0, ""},
    };
    for (const Case& c : cases) {
        const auto result = lha(c.args);
        EXPECT_EQ(result.exitCode, c.status) << c.args[0] << " " << c.args[1] << "\n" << result.err;
        EXPECT_NE(result.err.find(c.inErr), std::string::npos) << result.err;
    }
    EXPECT_EQ(readFile(dir / "out/-dash file.txt"), "dash\n");
    // A target typed without its "/" is a member name; the message says so.
    const auto noSlash = lha({"x", "t.lzh", "out"});
    EXPECT_EQ(noSlash.exitCode, 1);
    EXPECT_NE(noSlash.err.find("as the target it is written out/"), std::string::npos)
        << noSlash.err;
}

TEST_F(KiriLhaTest, DamagedArchiveIsListedWithTheDamageOnStandardError) {
    makeArchive();
    writeFile(dir / "z-big.bin", kiri::test::randomBytes(80000, 5));
    ASSERT_EQ(lha({"a", "t.lzh", "z-big.bin"}).exitCode, 0);
    const std::string whole = readFile(dir / "t.lzh");
    writeFile(dir / "broken.lzh", whole.substr(0, whole.size() - 20000)); // inside z-big.bin
    for (const char* command : {"l", "v"}) {
        const auto list = lha({command, "broken.lzh"});
        EXPECT_EQ(list.exitCode, 1) << command;
        EXPECT_NE(list.out.find("\nz-big.bin\n"), std::string::npos) << list.out;
        EXPECT_NE(list.out.find("     4 files "), std::string::npos) << list.out;
        EXPECT_EQ(list.out.find("warning"), std::string::npos) << list.out;
        EXPECT_TRUE(list.err.starts_with("kiri-lha: broken.lzh: offset ")) << list.err;
        EXPECT_NE(list.err.find("z-big.bin: data run past the end of the file"), std::string::npos)
            << list.err;
    }
    // Testing and extracting report the damage as failures, as before.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"t", "broken.lzh"}, {"x", "broken.lzh", "out/"}}) {
        const auto run = lha(args);
        EXPECT_EQ(run.exitCode, 1) << args[0];
        EXPECT_NE(run.err.find("kiri-lha: z-big.bin: data run past the end"), std::string::npos)
            << run.err;
    }
}

TEST_F(KiriLhaTest, WithoutTerminalFilesInTheWayAreLeftAlone) {
    makeArchive();
    writeFile(dir / "out/b.txt", "mine\n");
    const auto result = lha({"e", "t.lzh", "out/"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(dir / "out/b.txt"), "mine\n");
    EXPECT_EQ(readFile(dir / "out/日本語の名前.txt"), "にほんご\n");
    EXPECT_NE(result.err.find("not a terminal"), std::string::npos) << result.err;
    // A switch that decides gets no hint about the missing terminal.
    const auto newer = lha({"e", "-m1", "t.lzh", "out/", "b.txt"});
    EXPECT_EQ(newer.exitCode, 0) << newer.err;
    EXPECT_EQ(newer.err, "");
    // Nor does an add that skips what it cannot store.
    fs::create_directory(dir / "fifos");
    ASSERT_EQ(mkfifo((dir / "fifos/pipe").c_str(), 0600), 0);
    const auto add = lha({"a", "-r2", "t.lzh", "fifos"});
    EXPECT_NE(add.out.find("skipped"), std::string::npos) << add.out;
    EXPECT_EQ(add.err.find("not a terminal"), std::string::npos) << add.err;
    const auto forced = lha({"e", "-c1", "t.lzh", "out/", "b.txt"});
    EXPECT_EQ(forced.exitCode, 0);
    EXPECT_EQ(readFile(dir / "out/b.txt"), "bravo\n");
}

// Runs kiri-lha on a pseudo-terminal and answers its question with `reply`.
struct PtyRun {
    int status = -1;
    std::string screen;
};

PtyRun runOnTerminal(const fs::path& cwd, const std::vector<std::string>& args,
                     const std::string& reply) {
    PtyRun run;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) {
            _exit(127);
        }
        std::vector<char*> argv;
        const std::string program = builtProgram("kiri-lha").string();
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 200) > 0) {
            char buffer[512];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) {
                break; // the program ended
            }
            run.screen.append(buffer, static_cast<std::size_t>(n));
        }
        if (!answered && run.screen.find("[q]uit") != std::string::npos) {
            const std::string line = reply + "\n";
            EXPECT_EQ(write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
            answered = true;
        }
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST_F(KiriLhaTest, AsksBeforeOverwritingOnATerminal) {
    makeArchive();
    writeFile(dir / "out/b.txt", "mine\n");
    PtyRun no = runOnTerminal(dir.path(), {"e", "t.lzh", "out/", "b.txt"}, "n");
    EXPECT_EQ(no.status, 0) << no.screen;
    EXPECT_NE(no.screen.find("Overwrite? [y]es/[n]o/[a]ll/[q]uit"), std::string::npos);
    EXPECT_EQ(readFile(dir / "out/b.txt"), "mine\n");

    PtyRun yes = runOnTerminal(dir.path(), {"e", "t.lzh", "out/", "b.txt"}, "y");
    EXPECT_EQ(yes.status, 0) << yes.screen;
    EXPECT_EQ(readFile(dir / "out/b.txt"), "bravo\n");

    writeFile(dir / "out/b.txt", "mine\n");
    PtyRun quit = runOnTerminal(dir.path(), {"e", "t.lzh", "out/"}, "q");
    EXPECT_EQ(quit.status, 1) << quit.screen;
    EXPECT_EQ(readFile(dir / "out/b.txt"), "mine\n");

    // A switch decides: no question.
    PtyRun skip = runOnTerminal(dir.path(), {"e", "-m0", "t.lzh", "out/", "b.txt"}, "y");
    EXPECT_EQ(skip.status, 0);
    EXPECT_EQ(skip.screen.find("[q]uit"), std::string::npos);
    EXPECT_EQ(readFile(dir / "out/b.txt"), "mine\n");
}

// Ctrl-C in the middle of an add: the member being appended is cut off
// again and the archive is left byte for byte as it was.
TEST_F(KiriLhaTest, InterruptedAddLeavesTheArchiveAsItWas) {
    makeArchive();
    const std::string before = readFile(dir / "t.lzh");
    {
        std::ofstream big(dir / "big.txt", std::ios::binary);
        for (std::uint32_t i = 0; i < 48; ++i) {
            big << kiri::test::sampleText(1 << 20, i);
        }
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0 || !freopen("err.txt", "w", stderr)) {
            _exit(127);
        }
        const std::string program = builtProgram("kiri-lha").string();
        execl(program.c_str(), program.c_str(), "a", "-o7", "t.lzh", "big.txt", nullptr);
        _exit(127);
    }
    // Interrupt once the new member has begun to reach the archive.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        if (fs::file_size(dir / "t.lzh", error) > before.size() + 4096) {
            break;
        }
        ended = waitpid(pid, &status, WNOHANG) == pid;
        usleep(2000);
    }
    if (ended) {
        GTEST_SKIP() << "the add ended before it could be interrupted";
    }
    kill(pid, SIGINT);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(readFile(dir / "err.txt").find("interrupted"), std::string::npos)
        << readFile(dir / "err.txt");
    EXPECT_TRUE(readFile(dir / "t.lzh") == before) << "the archive changed";
}

} // namespace
