// Both terminal tools extract each file unnamed and link it into place, or,
// where the kernel refuses unnamed files (O_TMPFILE), under a hidden name
// renamed into place. Either way a file in the way is replaced as a
// directory entry (a hard link to it keeps the old data), nothing hidden is
// left behind, and modes and times are the members'.
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kiri::test::builtProgram;
using kiri::test::readFile;
using kiri::test::runProcess;
using kiri::test::TempDir;
using kiri::test::writeFile;

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t auditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t auditArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t auditArch = 0;
#endif

// Makes the kernel refuse O_TMPFILE to this process and its children, as
// a file system without unnamed files does (EOPNOTSUPP).
bool refuseUnnamedFiles() {
    constexpr std::uint32_t unnamedBit = O_TMPFILE & ~O_DIRECTORY;
    constexpr std::uint32_t flagsLow =
        offsetof(seccomp_data, args[2]) + (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0);
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, auditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, flagsLow),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, unnamedBit, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return auditArch != 0 && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Runs `body` in a child with the umask 022, without unnamed files when
// asked; its exit status, or -1 when it could not run or was killed.
int inChild(bool withoutUnnamed, const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        umask(022);
        if (withoutUnnamed && !refuseUnnamedFiles()) {
            _exit(125);
        }
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// A tool's extraction over an existing target, its errors in `errors`.
int runTool(const fs::path& cwd, const std::vector<std::string>& argv, const fs::path& errors,
            bool withoutUnnamed) {
    return inChild(withoutUnnamed, [&] {
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (err < 0 || null < 0 || dup2(err, 2) < 0 || dup2(null, 1) < 0 ||
            chdir(cwd.c_str()) != 0) {
            return 126;
        }
        std::vector<char*> args;
        for (const auto& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        execv(args[0], args.data());
        return 127;
    });
}

std::vector<std::string> hiddenNames(const fs::path& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.path().filename().string().starts_with(".kiri")) {
            found.push_back(fs::relative(entry.path(), dir).string());
        }
    }
    return found;
}

struct Stamp {
    mode_t mode = 0;
    time_t mtime = 0;
};

Stamp stampOf(const fs::path& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        return {};
    }
    return {static_cast<mode_t>(st.st_mode & 07777), st.st_mtime};
}

} // namespace

TEST(ExtractToDisk, UnnamedOrNotFilesReplaceWhatIsInTheWayAndLeaveNothingHidden) {
    if (auditArch == 0) {
        GTEST_SKIP() << "no seccomp filter for this processor";
    }
    // The filter refuses what it is meant to, and nothing else.
    const int probe = inChild(true, [] {
        const int unnamed = open(".", O_TMPFILE | O_RDWR, 0600);
        const int named = open("/dev/null", O_RDONLY);
        return unnamed < 0 && errno == EOPNOTSUPP && named >= 0 ? 0 : 1;
    });
    ASSERT_EQ(probe, 0) << "the seccomp filter is not in force";
    KIRI_REQUIRE_PROGRAM("zip");

    TempDir dir;
    const time_t when = 1500000000;
    writeFile(dir / "src/a.txt", "new alpha\n");
    writeFile(dir / "src/c.txt", "charlie, for everyone\n");
    writeFile(dir / "src/sub/b.txt", "bravo\n");
    fs::permissions(dir / "src/a.txt", fs::perms(0640));
    fs::permissions(dir / "src/c.txt", fs::perms(0666));
    for (const char* path : {"a.txt", "c.txt", "sub/b.txt"}) {
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (dir / "src" / path).c_str(), times, 0), 0);
    }
    const auto lha = runProcess({builtProgram("kiri-lha").string(), "a", "-x1",
                                 (dir / "t.lzh").string(), "a.txt", "c.txt", "sub/b.txt"},
                                dir / "src");
    ASSERT_EQ(lha.exitCode, 0) << lha.err;
    const auto zip = runProcess(
        {"zip", "-q", (dir / "t.zip").string(), "a.txt", "c.txt", "sub/b.txt"}, dir / "src");
    ASSERT_EQ(zip.exitCode, 0) << zip.err;

    struct Case {
        const char* tool;
        std::vector<std::string> command; // before the target
        mode_t everyoneMode;              // c.txt's: the LZH tool keeps 0666 past the umask
    };
    const Case cases[] = {
        {"kiri-lha", {"x", "-c1", (dir / "t.lzh").string()}, 0666},
        {"kiri-unzip", {"x", "-o", (dir / "t.zip").string()}, 0644},
    };
    for (const Case& c : cases) {
        for (const bool withoutUnnamed : {false, true}) {
            SCOPED_TRACE(std::string(c.tool) + (withoutUnnamed ? ", O_TMPFILE refused" : ""));
            const fs::path out = dir / "out";
            fs::remove_all(out);
            writeFile(out / "a.txt", "old alpha\n");
            fs::create_hard_link(out / "a.txt", out / "kept");

            std::vector<std::string> argv = {builtProgram(c.tool).string()};
            argv.insert(argv.end(), c.command.begin(), c.command.end());
            argv.push_back(out.string() + "/");
            EXPECT_EQ(runTool(dir.path(), argv, dir / "errors.txt", withoutUnnamed), 0)
                << readFile(dir / "errors.txt");

            EXPECT_EQ(readFile(out / "a.txt"), "new alpha\n");
            EXPECT_EQ(readFile(out / "kept"), "old alpha\n");
            EXPECT_EQ(readFile(out / "c.txt"), "charlie, for everyone\n");
            EXPECT_EQ(readFile(out / "sub/b.txt"), "bravo\n");
            EXPECT_EQ(stampOf(out / "a.txt").mode, 0640u);
            EXPECT_EQ(stampOf(out / "c.txt").mode, c.everyoneMode);
            for (const char* path : {"a.txt", "c.txt", "sub/b.txt"}) {
                EXPECT_EQ(stampOf(out / path).mtime, when) << path;
            }
            EXPECT_EQ(hiddenNames(out), std::vector<std::string>{});
        }
    }
}
