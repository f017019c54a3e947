/*
 * Runs the built kiri-lha as a separate process and judges it by its exit status, its output and
 * the files it leaves. Plain runs go through the fixture, whose temporary directory is the working
 * directory, so arguments can be relative names. Tests that need a terminal, a signal, a size
 * limit or two runs at once start the program with fork and must reap it themselves. In these
 * tests status 0 is success, 1 means that members failed or the user quit, and 2 that the command
 * or the archive as a whole failed.
 */
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/resource.h>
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
    // Takes the arguments by value because the program's path is put in front of them.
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

    // GoogleTest builds a new fixture for each test, so every test starts in an empty directory.
    TempDir dir;
};

TEST_F(KiriLhaTest, HelpVersionAndUsage) {
    const auto help = lha({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The command letters are searched with the spaces around them, since a bare "l" would match
    // almost any text.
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
                             "--no-wait",
                             "Exit status",
                             "code page 932"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    }
    const auto version = lha({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.starts_with("kiri-lha ")) << version.out;
    const auto none = lha({});
    // Asking for help succeeds on standard output; giving no command is an error, so the usage
    // goes to standard error.
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("Usage"), std::string::npos);
}

TEST_F(KiriLhaTest, ListShowsJapaneseNamesInUtf8OnStandardOutput) {
    makeArchive();
    const auto list = lha({"l", "t.lzh"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_TRUE(list.err.empty()) << list.err;
    // The line breaks on both sides prove that the name stands whole and alone on its line.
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
    // Written by the last case of the table. After the archive's name a leading dash is part of a
    // member name, while -q before it was refused as a switch.
    EXPECT_EQ(readFile(dir / "out/-dash file.txt"), "dash\n");
    // A target typed without its "/" is a member name; the message says so.
    const auto noSlash = lha({"x", "t.lzh", "out"});
    // Without the slash "out" selects a member, and none has that name, hence status 1 and not 2.
    EXPECT_EQ(noSlash.exitCode, 1);
    EXPECT_NE(noSlash.err.find("as the target it is written out/"), std::string::npos)
        << noSlash.err;
}

TEST_F(KiriLhaTest, DamagedArchiveIsListedWithTheDamageOnStandardError) {
    makeArchive();
    writeFile(dir / "z-big.bin", kiri::test::randomBytes(80000, 5));
    ASSERT_EQ(lha({"a", "t.lzh", "z-big.bin"}).exitCode, 0);
    const std::string whole = readFile(dir / "t.lzh");
    // The new member was appended last and random bytes hardly compress, so about 80000 bytes of
    // data end the file. Cutting 20000 leaves its header whole, which is why the listing still
    // counts four members.
    writeFile(dir / "broken.lzh", whole.substr(0, whole.size() - 20000)); // inside z-big.bin
    for (const char* command : {"l", "v"}) {
        const auto list = lha({command, "broken.lzh"});
        EXPECT_EQ(list.exitCode, 1) << command;
        EXPECT_NE(list.out.find("\nz-big.bin\n"), std::string::npos) << list.out;
        EXPECT_NE(list.out.find("     4 files "), std::string::npos) << list.out;
        // The damage must not be mixed into the list, which a script may read from standard
        // output.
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
        // Here the message starts with the member, whereas the listing above names the archive and
        // an offset.
        EXPECT_NE(run.err.find("kiri-lha: z-big.bin: data run past the end"), std::string::npos)
            << run.err;
    }
}

TEST_F(KiriLhaTest, WithoutTerminalFilesInTheWayAreLeftAlone) {
    makeArchive();
    writeFile(dir / "out/b.txt", "mine\n");
    const auto result = lha({"e", "t.lzh", "out/"});
    // Keeping a file that is in the way is not a failure.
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
    // A FIFO cannot be stored, which makes the add report something skipped without any question
    // of overwriting.
    ASSERT_EQ(mkfifo((dir / "fifos/pipe").c_str(), 0600), 0);
    const auto add = lha({"a", "-r2", "t.lzh", "fifos"});
    EXPECT_NE(add.out.find("skipped"), std::string::npos) << add.out;
    EXPECT_EQ(add.err.find("not a terminal"), std::string::npos) << add.err;
    // With -c1 the file is replaced without a question, terminal or not.
    const auto forced = lha({"e", "-c1", "t.lzh", "out/", "b.txt"});
    EXPECT_EQ(forced.exitCode, 0);
    EXPECT_EQ(readFile(dir / "out/b.txt"), "bravo\n");
}

// In a child process: becomes the built kiri-lha with `args`.
[[noreturn]] void execKiriLha(const std::vector<std::string>& args) {
    // The pointers refer to the strings in args and program, which stay alive until execv replaces
    // the process. The casts are needed because execv takes pointers to non-const characters,
    // though it does not change them.
    std::vector<char*> argv;
    const std::string program = builtProgram("kiri-lha").string();
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails. Leaving with _exit keeps the child from running the test
    // program's exit handlers or flushing its copied buffers.
    _exit(127);
}

// Runs kiri-lha on a pseudo-terminal and answers its question with `reply`.
struct PtyRun {
    // Stays -1 unless the program ends by an ordinary exit.
    int status = -1;
    std::string screen;
};

// The child gets the pseudo-terminal as its standard input, output and error. The parent plays the
// user at the master end: it collects what appears on the screen, types the reply once and then
// fetches the exit status.
PtyRun runOnTerminal(const fs::path& cwd, const std::vector<std::string>& args,
                     const std::string& reply) {
    PtyRun run;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) {
            _exit(127);
        }
        execKiriLha(args);
    }
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd fd{master, POLLIN, 0};
        // Waits at most 200 ms, so that the deadline is also checked while the program is silent.
        if (poll(&fd, 1, 200) > 0) {
            char buffer[512];
            const ssize_t n = read(master, buffer, sizeof buffer);
            // On Linux, reading the master fails once the last user of the terminal has closed it,
            // so an error is the normal end here, just like 0.
            if (n <= 0) {
                break; // the program ended
            }
            run.screen.append(buffer, static_cast<std::size_t>(n));
        }
        // Searches all the text so far, because the question may arrive split over two reads. It
        // stays in that text afterwards, so the flag is what prevents a second reply.
        if (!answered && run.screen.find("[q]uit") != std::string::npos) {
            const std::string line = reply + "\n";
            EXPECT_EQ(write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
            answered = true;
        }
    }
    // Closed before the wait: this hangs up the terminal, so a program still running at the
    // deadline gets SIGHUP and does not block waitpid by waiting for input.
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

    // The run before replaced the file, so it has to be put back for the next question.
    writeFile(dir / "out/b.txt", "mine\n");
    PtyRun quit = runOnTerminal(dir.path(), {"e", "t.lzh", "out/"}, "q");
    // Quitting gives 1, while declining a single file gave 0.
    EXPECT_EQ(quit.status, 1) << quit.screen;
    EXPECT_EQ(readFile(dir / "out/b.txt"), "mine\n");

    // A switch decides: no question.
    PtyRun skip = runOnTerminal(dir.path(), {"e", "-m0", "t.lzh", "out/", "b.txt"}, "y");
    EXPECT_EQ(skip.status, 0);
    EXPECT_EQ(skip.screen.find("[q]uit"), std::string::npos);
    // Had the question come, the prepared "y" would have overwritten the file.
    EXPECT_EQ(readFile(dir / "out/b.txt"), "mine\n");
}

// Ctrl-C in the middle of an add: the member being appended is cut off
// again and the archive is left byte for byte as it was.
TEST_F(KiriLhaTest, InterruptedAddLeavesTheArchiveAsItWas) {
    makeArchive();
    const std::string before = readFile(dir / "t.lzh");
    {
        std::ofstream big(dir / "big.txt", std::ios::binary);
        // Many large blocks with different seeds keep the add busy long enough to be interrupted.
        for (std::uint32_t i = 0; i < 48; ++i) {
            big << kiri::test::sampleText(1 << 20, i);
        }
    }
    // The exec keeps the process id, so the signal sent below reaches kiri-lha itself.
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
        // More than 4096 bytes beyond the old size means that data of the new member, and not just
        // a short header, is in the archive when the signal comes.
        if (fs::file_size(dir / "t.lzh", error) > before.size() + 4096) {
            break;
        }
        // With WNOHANG this returns 0 while the child runs. Once it returns the id, the child is
        // reaped and the id may be reused, so the test has to leave before the kill.
        ended = waitpid(pid, &status, WNOHANG) == pid;
        usleep(2000);
    }
    if (ended) {
        GTEST_SKIP() << "the add ended before it could be interrupted";
    }
    kill(pid, SIGINT);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The program has to catch the signal and exit by itself; death by SIGINT would give it no
    // chance to cut the archive back.
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(readFile(dir / "err.txt").find("interrupted"), std::string::npos)
        << readFile(dir / "err.txt");
    // Compared inside EXPECT_TRUE so that a failure does not print the binary contents.
    EXPECT_TRUE(readFile(dir / "t.lzh") == before) << "the archive changed";
}

// Starts kiri-lha in `cwd` with its standard error into `errFile`; with
// `fileLimit`, under that RLIMIT_FSIZE.
pid_t startLha(const fs::path& cwd, const std::vector<std::string>& args, const fs::path& errFile,
               rlim_t fileLimit = RLIM_INFINITY) {
    // Returns without waiting, so several runs can overlap. The caller has to reap the process
    // exactly once.
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Opened for reading and writing because it becomes both standard input and standard
        // output, so the program has no terminal on any of the three.
        const int null = open("/dev/null", O_RDWR);
        // Set in the child alone, so the test's own writes stay unlimited; resource limits survive
        // the exec.
        const rlimit limit{fileLimit, fileLimit};
        if (chdir(cwd.c_str()) != 0 || err < 0 || null < 0 || dup2(err, 2) < 0 ||
            dup2(null, 1) < 0 || dup2(null, 0) < 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(127);
        }
        execKiriLha(args);
    }
    return pid;
}

// The exit status, or minus the signal that ended it.
int waitFor(pid_t pid) {
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    // A process ended by SIGKILL gives -9, which no exit status from 0 to 255 can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is read in no particular order, so the names are sorted before lists are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

// Looks at every depth, and for the mark anywhere in the name, not just at its start.
bool anyHidden(const fs::path& dir) {
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.path().filename().string().find(".kiri-") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Cuts the counts out of the summary: a last line "402 of 402 members tested OK" gives "402 of
// 402". If that is the first line, no line break is found and adding 1 to npos wraps to 0, the
// start of the text. Without a summary the whole output is returned, so that the failed comparison
// shows it.
std::string testedLine(const std::string& out) {
    const std::size_t at = out.rfind(" members tested OK");
    const std::size_t start = out.rfind('\n', at) + 1;
    return at == std::string::npos ? out : out.substr(start, at - start);
}

// Two changes of one archive at once: the second waits for the first, and
// every member of both is there.
TEST_F(KiriLhaTest, ConcurrentChangesOfOneArchiveKeepEveryMember) {
    for (const char* set : {"A", "B"}) {
        for (int i = 0; i < 200; ++i) {
            // The contents name both set and number, such as "A17", so the two sets differ
            // although their file names are the same.
            writeFile(dir / set / ("f" + std::to_string(i) + ".txt"), set + std::to_string(i));
        }
    }
    writeFile(dir / "seed.txt", "seed\n");
    for (int round = 0; round < 4; ++round) {
        fs::remove(dir / "arc.lzh");
        // A new archive, or one that exists (appended to by both).
        const bool seeded = round % 2 == 1;
        if (seeded) {
            ASSERT_EQ(lha({"a", "arc.lzh", "seed.txt"}).exitCode, 0);
        }
        // Both are started before either is waited for; waiting in between would remove the
        // overlap being tested.
        const pid_t a = startLha(dir.path(), {"a", "-r2x", "arc.lzh", "A"}, dir / "a.err");
        const pid_t b = startLha(dir.path(), {"a", "-r2x", "arc.lzh", "B"}, dir / "b.err");
        EXPECT_EQ(waitFor(a), 0) << readFile(dir / "a.err");
        EXPECT_EQ(waitFor(b), 0) << readFile(dir / "b.err");
        const auto test = lha({"t", "arc.lzh"});
        EXPECT_EQ(test.exitCode, 0) << test.err;
        // Each set gives 200 files and one member for its directory, so 402 in all, or 403 with
        // the seed.
        const int members = 2 * 201 + (seeded ? 1 : 0);
        EXPECT_EQ(testedLine(test.out), std::to_string(members) + " of " + std::to_string(members))
            << "round " << round;
    }
    EXPECT_FALSE(anyHidden(dir.path()));
}

TEST_F(KiriLhaTest, NoWaitFailsAtOnceWhileAnotherChangeHoldsTheArchive) {
    makeArchive();
    writeFile(dir / "c.txt", "charlie\n");
    const std::string before = readFile(dir / "t.lzh");
    // The test itself plays the other change by holding the lock. A flock lock lasts until every
    // copy of its descriptor is closed, so close-on-exec matters: a copy left in the waiting child
    // would keep the archive locked after the test lets go.
    const int holder = open((dir / "t.lzh").c_str(), O_RDONLY | O_CLOEXEC);
    // LOCK_NB makes an unexpected holder fail the test instead of hanging it.
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    const std::string reason =
        (dir / "t.lzh").string() + ": another change of this archive is in progress";
    // The switch is tried after the command, before it and behind another switch, with three
    // commands that change an archive.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"a", "--no-wait", "t.lzh", "c.txt"},
                                               {"--no-wait", "d", "t.lzh", "b.txt"},
                                               {"u", "-x", "--no-wait", "t.lzh", "c.txt"}}) {
        const auto result = lha(args);
        EXPECT_EQ(result.exitCode, 2) << args[0] << " " << args[1];
        EXPECT_NE(result.err.find("kiri-lha: " + reason), std::string::npos) << result.err;
        EXPECT_TRUE(readFile(dir / "t.lzh") == before);
    }
    // After the archive --no-wait is a name.
    EXPECT_NE(lha({"t", "t.lzh", "--no-wait"}).err.find("--no-wait: no such member"),
              std::string::npos);
    // Without it the change waits, and goes on once the archive is let go.
    const pid_t waiting = startLha(dir.path(), {"a", "t.lzh", "c.txt"}, dir / "wait.err");
    // Gives the program time to start and reach the lock.
    usleep(300'000);
    int status = 0;
    // A result of 0 means that it still runs and has not been reaped, so the later wait can
    // collect its status.
    EXPECT_EQ(waitpid(waiting, &status, WNOHANG), 0) << "did not wait";
    EXPECT_TRUE(readFile(dir / "t.lzh") == before);
    close(holder);
    EXPECT_EQ(waitFor(waiting), 0) << readFile(dir / "wait.err");
    EXPECT_EQ(readFile(dir / "wait.err"), ""); // not a terminal: no word of the wait
    EXPECT_NE(lha({"l", "t.lzh"}).out.find("\nc.txt\n"), std::string::npos);
}

// Under a file-size limit a write fails like one on a full disk: a clear
// message, a failing status, the archive and the target as they were.
TEST_F(KiriLhaTest, AFileSizeLimitFailsTheWriteCleanly) {
    makeArchive();
    // Three MiB of random bytes do not shrink, so they exceed the limit of one MiB both as a
    // stored member and as an extracted file.
    writeFile(dir / "big.bin", kiri::test::randomBytes(3 << 20, 7));
    // Made without the limit, as the source for the extractions below.
    ASSERT_EQ(lha({"a", "big.lzh", "big.bin"}).exitCode, 0);
    writeFile(dir / "b.txt", "a newer bravo\n");
    const std::string before = readFile(dir / "t.lzh");
    const rlim_t limit = 1 << 20;
    // A new name appends in place; a replacement writes a new file.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"a", "t.lzh", "big.bin"}, {"a", "t.lzh", "b.txt", "big.bin"}}) {
        const pid_t pid = startLha(dir.path(), args, dir / "err.txt", limit);
        // Passing the limit raises SIGXFSZ, which by default kills the process; that would show as
        // a negative number here. Status 2 means the program survived the failed write and
        // reported it.
        EXPECT_EQ(waitFor(pid), 2) << args.size();
        EXPECT_NE(readFile(dir / "err.txt").find("File too large"), std::string::npos)
            << readFile(dir / "err.txt");
        EXPECT_TRUE(readFile(dir / "t.lzh") == before);
        EXPECT_FALSE(anyHidden(dir.path()));
    }
    // Extraction: under a new name and over a file in the way.
    writeFile(dir / "over/big.bin", "in the way\n");
    for (const char* target : {"new/", "over/"}) {
        const pid_t pid =
            startLha(dir.path(), {"x", "-c1", "big.lzh", target}, dir / "err.txt", limit);
        // A member that cannot be written gives 1, while a failed change of the archive gave 2.
        EXPECT_EQ(waitFor(pid), 1) << target;
        EXPECT_NE(readFile(dir / "err.txt").find("big.bin: cannot write: File too large"),
                  std::string::npos)
            << readFile(dir / "err.txt");
        EXPECT_FALSE(anyHidden(dir / target)) << target;
    }
    // The target directory itself was made and remains, but without a partial file.
    EXPECT_TRUE(namesIn(dir / "new").empty());
    EXPECT_EQ(readFile(dir / "over/big.bin"), "in the way\n");
}

// SIGKILL in the middle of a change or an extraction: the next run finds
// no temporary left, and the archive with its old or its new members.
TEST_F(KiriLhaTest, AKilledChangeOrExtractionLeavesNothingTheNextRunKeeps) {
    makeArchive();
    {
        std::ofstream big(dir / "big.txt", std::ios::binary);
        for (std::uint32_t i = 0; i < 16; ++i) {
            big << kiri::test::sampleText(1 << 20, i);
        }
    }
    const std::string bigData = readFile(dir / "big.txt");
    writeFile(dir / "small.txt", "small\n");
    // Taken before the first killed run: any name that appears later, apart from the error file,
    // is a leftover.
    const std::vector<std::string> files = namesIn(dir.path());
    // An append (a new name) and a rewrite (a replacement), killed after a while.
    int round = 0;
    for (const char* name : {"big.txt", "b.txt"}) {
        // The delays aim at different stages, but where the kill lands depends on the machine. The
        // checks therefore hold for a run that had barely begun as well as for one that had
        // finished.
        for (const useconds_t delay : {20'000u, 120'000u, 400'000u}) {
            if (std::string(name) == "b.txt") {
                // With the large text as its new content, the replacement takes long enough to be
                // caught midway.
                writeFile(dir / "b.txt", bigData); // a member of the archive, replaced
            }
            const pid_t pid = startLha(dir.path(), {"a", "t.lzh", name}, dir / "err.txt");
            usleep(delay);
            kill(pid, SIGKILL);
            // The result is ignored, as the run may have ended before the signal. The wait makes
            // sure that the process and its lock are gone before the next run.
            waitFor(pid);
            // This run has to clear away what the killed one left, so the directory is examined
            // after it.
            const auto next = lha({"a", "t.lzh", "small.txt"});
            EXPECT_EQ(next.exitCode, 0) << next.err;
            auto now = namesIn(dir.path());
            std::erase(now, "err.txt");
            EXPECT_EQ(now, files) << "round " << round;
            // Reads every member, so a half-written one would fail here whichever state the
            // archive is in.
            const auto test = lha({"t", "t.lzh"});
            EXPECT_EQ(test.exitCode, 0) << test.err;
            ++round;
        }
    }
    // The killed appends may or may not have stored this member, and the extractions below need
    // it.
    ASSERT_EQ(lha({"a", "t.lzh", "big.txt"}).exitCode, 0);
    writeFile(dir / "out/big.txt", "in the way\n");
    for (const useconds_t delay : {10'000u, 60'000u, 200'000u}) {
        const pid_t pid =
            startLha(dir.path(), {"x", "-c1", "t.lzh", "out/", "big.txt"}, dir / "err.txt");
        usleep(delay);
        kill(pid, SIGKILL);
        waitFor(pid);
        // Checked with no run in between, so the kill alone must leave no second name. The
        // contents are not compared, as the old file and the new one are both possible.
        EXPECT_EQ(namesIn(dir / "out"), std::vector<std::string>{"big.txt"});
    }
    const auto again = lha({"x", "-c1", "t.lzh", "out/"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_FALSE(anyHidden(dir / "out"));
    // A complete run afterwards replaces the file, whichever version the killed ones left.
    EXPECT_TRUE(readFile(dir / "out/big.txt") == bigData);
}

} // namespace
