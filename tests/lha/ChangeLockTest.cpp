// Changes of an archive under its lock, what killed changes leave behind,
// and the archive's root entry: through the command interpreter, in-process.
#include "LzhBytes.h"
#include "lha/Archive.h"
#include "lha/CommandInterpreter.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kiri::lha;
using kiri::test::readFile;
using kiri::test::TempDir;
using kiri::test::writeFile;

namespace {

// Holds an flock on a file or directory as another change (or a live
// writer of a temporary) would.
class Holder {
public:
    explicit Holder(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0) << path;
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << path;
    }
    ~Holder() { release(); }
    void release() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_;
};

class ChangeLockTest : public testing::Test {
protected:
    void SetUp() override {
        writeFile(dir / "a.txt", "alpha\n");
        writeFile(dir / "b.txt", "bravo\n");
        archive = dir / "arc.lzh";
    }
    CommandResult run(const std::string& command, const CommandHooks& hooks = {}) {
        return runCommand(session, command, dir.path(), hooks);
    }
    void makeArchive() { ASSERT_EQ(run("a arc.lzh a.txt").status, 0); }

    Session session;
    TempDir dir;
    fs::path archive;
};

TEST_F(ChangeLockTest, AChangeGivesUpOnAnArchiveHeldByAnotherChange) {
    makeArchive();
    const std::string before = readFile(archive);
    const std::string reason = archive.string() + ": another change of this archive is in progress";
    Holder holder(archive);
    for (const char* command : {"a arc.lzh b.txt", "u arc.lzh b.txt", "d arc.lzh a.txt"}) {
        std::vector<bool> asked;
        CommandHooks hooks;
        hooks.waitForArchive = [&](const fs::path& path, bool first) {
            EXPECT_EQ(path, archive);
            asked.push_back(first);
            return asked.size() < 3;
        };
        const CommandResult result = run(command, hooks);
        EXPECT_EQ(result.status, 2) << command;
        EXPECT_TRUE(result.output.starts_with(reason)) << result.output;
        EXPECT_EQ(asked, (std::vector<bool>{true, false, false})) << command;
        EXPECT_TRUE(readFile(archive) == before) << command;
    }
    // Readers take no lock.
    EXPECT_EQ(run("t arc.lzh").status, 0);
    EXPECT_EQ(run("x arc.lzh out/").status, 0);
}

TEST_F(ChangeLockTest, ANewArchiveIsLockedThroughItsDirectory) {
    Holder holder(dir.path());
    CommandHooks hooks;
    hooks.waitForArchive = [](const fs::path&, bool) { return false; };
    EXPECT_EQ(run("a arc.lzh a.txt", hooks).status, 2);
    EXPECT_FALSE(fs::exists(archive));
    // Another creator made it meanwhile: the waiting change adds to it.
    hooks.waitForArchive = [&](const fs::path&, bool first) {
        if (first) {
            WriteOptions options;
            UpdateRequest request;
            request.add = {NewMember(dir / "b.txt", "b.txt")};
            updateArchive(archive, request, options);
            holder.release();
        }
        return true;
    };
    const CommandResult result = run("a arc.lzh a.txt", hooks);
    EXPECT_EQ(result.status, 0) << result.output;
    const CommandResult test = run("t arc.lzh");
    EXPECT_NE(test.output.find("2 of 2 members tested OK"), std::string::npos) << test.output;
}

// The change that held the lock renamed a new archive over the old one:
// the waiting change locks and changes the new one, keeping its members.
TEST_F(ChangeLockTest, AWaitingChangeWorksOnTheArchiveAsTheOtherLeftIt) {
    makeArchive();
    ASSERT_EQ(run("l arc.lzh a.txt").status, 0); // indexed and kept
    auto holder = std::make_unique<Holder>(archive);
    CommandHooks hooks;
    int calls = 0;
    hooks.waitForArchive = [&](const fs::path&, bool) {
        if (++calls == 2) {
            const fs::path replacement = dir / "new.lzh";
            UpdateRequest request;
            request.add = {NewMember(dir / "b.txt", "b.txt")};
            updateArchive(replacement, request, WriteOptions{});
            fs::rename(replacement, archive);
            holder.reset(); // the old file's lock goes with its change
        }
        return true;
    };
    writeFile(dir / "c.txt", "charlie\n");
    const CommandResult result = run("a arc.lzh c.txt", hooks);
    EXPECT_EQ(result.status, 0) << result.output;
    const CommandResult list = run("l arc.lzh");
    EXPECT_EQ(list.output.find("a.txt"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("b.txt"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("c.txt"), std::string::npos) << list.output;
}

// Hidden temporaries of killed changes are removed by the next change of
// their archive, exactly those; a live writer's one stays.
TEST_F(ChangeLockTest, TheNextChangeRemovesTheTemporariesKilledChangesLeft) {
    makeArchive();
    const std::vector<std::string> orphans = {".arc.lzh.kiri-0123456789ab",
                                              ".arc.lzh.kiri-ffffffffffff"};
    const std::vector<std::string> kept = {
        ".arc.lzh.kiri-aaaaaaaaaaaa", // its writer is at work: held below
        ".arc.lzh.kiri-0123456789a",
        ".arc.lzh.kiri-0123456789AB",
        ".arc.lzh.kiri-0123456789abc",
        ".arc.lzh.kiri-0123456789ag",
        ".other.lzh.kiri-0123456789ab",
        "x.arc.lzh.kiri-0123456789ab",
        ".arc.lzh.kiri-",
        "arc.lzh.kiri-0123456789ab",
        ".kiri-0123456789abcdef",
    };
    for (const auto& name : orphans) {
        writeFile(dir / name, "left by a killed change");
    }
    for (const auto& name : kept) {
        writeFile(dir / name, "not an orphan");
    }
    Holder live(dir / kept.front());
    ASSERT_EQ(run("a arc.lzh b.txt").status, 0);
    for (const auto& name : orphans) {
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
    for (const auto& name : kept) {
        EXPECT_EQ(readFile(dir / name), "not an orphan") << name;
    }
}

// An extraction holds an flock on each temporary it writes: the next one
// into that directory removes those whose writer is gone.
TEST_F(ChangeLockTest, TheNextExtractionRemovesTheTemporariesKilledExtractionsLeft) {
    writeFile(dir / "sub/c.txt", "charlie\n");
    ASSERT_EQ(run("a -x arc.lzh a.txt sub/c.txt").status, 0);
    const std::vector<std::string> orphans = {".kiri-0123456789abcdef",
                                              "sub/.kiri-00000000000000ff"};
    const std::vector<std::string> kept = {".kiri-fedcba9876543210",  ".kiri-0123456789abcde",
                                           ".kiri-0123456789ABCDEF",  ".arc.lzh.kiri-0123456789ab",
                                           "x.kiri-0123456789abcdef", "sub/.kiri-0123456789abcdeg"};
    const fs::path out = dir / "out";
    for (const auto& name : orphans) {
        writeFile(out / name, "left by a killed extraction");
    }
    for (const auto& name : kept) {
        writeFile(out / name, "not an orphan");
    }
    Holder live(out / kept.front());
    const CommandResult result = run("x arc.lzh out/");
    ASSERT_EQ(result.status, 0) << result.output;
    for (const auto& name : orphans) {
        EXPECT_FALSE(fs::exists(out / name)) << name;
    }
    for (const auto& name : kept) {
        EXPECT_EQ(readFile(out / name), "not an orphan") << name;
    }
    EXPECT_EQ(readFile(out / "sub/c.txt"), "charlie\n");
    // Extracted files replaced or new leave no name of their own behind.
    ASSERT_EQ(run("x -c1 arc.lzh out/").status, 0);
    EXPECT_EQ(kiri::test::entryNames(out).size(),
              2 + 6 - 1); // a.txt, sub and the kept ones in out/
}

// An append killed before its commit left bytes after the end marker: the
// next change cuts them and appends in place.
TEST_F(ChangeLockTest, TheNextChangeCutsAnUncommittedTail) {
    makeArchive();
    const std::string committed = readFile(archive);
    const std::string tail = "\x1b" + std::string(4000, 't');
    {
        std::ofstream out(archive, std::ios::binary | std::ios::app);
        out << tail;
    }
    struct stat before {};
    ASSERT_EQ(::stat(archive.c_str(), &before), 0);
    ASSERT_EQ(run("a arc.lzh b.txt").status, 0);
    struct stat after {};
    ASSERT_EQ(::stat(archive.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten instead of appended";
    const std::string now = readFile(archive);
    EXPECT_EQ(now.find(std::string(100, 't')), std::string::npos);
    EXPECT_EQ(now.compare(0, committed.size() - 1, committed, 0, committed.size() - 1), 0);
    const CommandResult test = run("t arc.lzh");
    EXPECT_NE(test.output.find("2 of 2 members tested OK"), std::string::npos) << test.output;
}

// The file's change time tells a rewrite in place to the same size whose
// modification time was put back.
TEST_F(ChangeLockTest, AnArchiveRewrittenInPlaceWithItsTimeRestoredIsReadAgain) {
    writeFile(dir / "first.txt", "same data\n");
    writeFile(dir / "other.txt", "same data\n");
    kiri::test::setFileTime(dir / "first.txt", 1'000'000'000);
    kiri::test::setFileTime(dir / "other.txt", 1'000'000'000);
    ASSERT_EQ(run("a arc.lzh first.txt").status, 0);
    ASSERT_EQ(run("a new.lzh other.txt").status, 0);
    const std::string replacement = readFile(dir / "new.lzh");
    ASSERT_EQ(replacement.size(), fs::file_size(archive));
    ASSERT_NE(run("l arc.lzh first.txt").output.find("first.txt"), std::string::npos);
    struct stat listed {};
    ASSERT_EQ(::stat(archive.c_str(), &listed), 0);
    // Until the clock the change time comes from has moved on.
    const fs::path probe = dir / "probe";
    writeFile(probe, "");
    struct stat probed {};
    do {
        ASSERT_EQ(::utimensat(AT_FDCWD, probe.c_str(), nullptr, 0), 0);
        ASSERT_EQ(::stat(probe.c_str(), &probed), 0);
    } while (probed.st_ctim.tv_sec == listed.st_ctim.tv_sec &&
             probed.st_ctim.tv_nsec == listed.st_ctim.tv_nsec);
    {
        const int fd = ::open(archive.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, replacement.data(), replacement.size(), 0),
                  static_cast<ssize_t>(replacement.size()));
        const timespec times[2] = {listed.st_atim, listed.st_mtim};
        ASSERT_EQ(::futimens(fd, times), 0);
        ::close(fd);
    }
    const CommandResult list = run("l arc.lzh other.txt");
    EXPECT_EQ(list.status, 0) << list.output;
    EXPECT_NE(list.output.find("other.txt"), std::string::npos) << list.output;
}

// A level-0 directory entry with an empty name is the archive's root:
// listed, passed over silently by x and t.
TEST_F(ChangeLockTest, TheArchivesRootEntryIsListedAndPassedOver) {
    namespace lzh = kiri::test::lzh;
    lzh::Fields root;
    root.method = "-lhd-";
    root.attribute = 0x10;
    root.time = lzh::dosTime20010203;
    const std::string data = "inside\n";
    std::string bytes = lzh::level0(root, "");
    bytes += lzh::level0(lzh::stored(data, lzh::dosTime20010203), "a.txt") + data;
    bytes += '\0';
    writeFile(archive, bytes);
    const CommandResult list = run("l arc.lzh");
    EXPECT_EQ(list.status, 0) << list.output;
    EXPECT_NE(list.output.find("   2 files "), std::string::npos) << list.output;
    const CommandResult extract = run("x arc.lzh out/");
    EXPECT_EQ(extract.status, 0) << extract.output;
    EXPECT_EQ(extract.output, "extracted a.txt\n1 extracted, 0 skipped\n");
    EXPECT_EQ(readFile(dir / "out/a.txt"), data);
    EXPECT_EQ(kiri::test::entryNames(dir / "out"), std::vector<std::string>{"a.txt"});
    const CommandResult test = run("t arc.lzh");
    EXPECT_EQ(test.status, 0) << test.output;
    EXPECT_EQ(test.output, "OK      a.txt\n1 of 1 members tested OK\n");
}

} // namespace
