/*
 * Tests how copies of a program number themselves by holding slots in a shared directory. Copies
 * are made in three ways: as several InstanceSlot objects in one process, as forked children that
 * hold a slot until they are killed, and as a slot owner that starts a foreign program. The checks
 * follow a slot through its life: the lowest free number is taken, the other holders see it, and
 * it comes free when its object or its process ends. Pipes carry the children's numbers back to
 * the test and also fix, or deliberately loosen, the order in which slots are taken.
 */
#include "app/InstanceSlots.h"

#include "support/TempDir.h"

#include <QProcess>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using kiri::app::InstanceSlot;
using kiri::test::TempDir;

namespace {

QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// A copy of the program in another process: takes a slot, reports its
// number through a pipe and holds the slot until it is killed.
struct ChildCopy {
    // A value of -1 means there is no child to end. Kill() tests for it first, because kill(-1,
    // ...) would signal every process the user may signal.
    pid_t pid = -1;
    int number = -1;

    // Returns only once the child has reported its number or has ended, so children built one
    // after the other take their slots in that order: a gets 0, then b gets 1.
    explicit ChildCopy(const QString& directory) {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            InstanceSlot slot(directory);
            const char number = static_cast<char>(slot.InstanceNumber());
            if (write(fds[1], &number, 1) != 1) {
                // _exit leaves without running the exit handlers and stream flushes the child
                // inherited from the test program.
                _exit(1);
            }
            // Keeps `slot` in scope. SIGKILL then ends the child without its destructor running,
            // just as a crash would.
            pause();
            _exit(0);
        }
        // The parent must drop its own write end before it reads; otherwise a child that dies
        // without reporting would leave read() waiting forever instead of returning 0.
        close(fds[1]);
        char byte = -1;
        if (read(fds[0], &byte, 1) == 1) {
            number = byte;
        }
        close(fds[0]);
    }
    ~ChildCopy() { Kill(); }
    void Kill() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            // Waits until the child is really gone, so a slot check right after Kill() does not
            // race with its exit. It also reaps the child.
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
};

} // namespace

TEST(InstanceSlots, CopiesTakeTheLowestFreeSlot) {
    TempDir dir;
    auto first = std::make_unique<InstanceSlot>(Q(dir.path()));
    ASSERT_TRUE(first->IsHeld());
    EXPECT_EQ(first->InstanceNumber(), 0);
    EXPECT_FALSE(first->AnotherCopyRuns());

    auto second = std::make_unique<InstanceSlot>(Q(dir.path()));
    auto third = std::make_unique<InstanceSlot>(Q(dir.path()));
    EXPECT_EQ(second->InstanceNumber(), 1);
    EXPECT_EQ(third->InstanceNumber(), 2);
    EXPECT_TRUE(first->AnotherCopyRuns());
    EXPECT_TRUE(third->AnotherCopyRuns());

    // The second copy ends: a new copy takes its number, not a fourth one,
    // and never the number of a copy that still runs.
    second.reset();
    EXPECT_FALSE(first->SlotHeld(1));
    InstanceSlot fourth(Q(dir.path()));
    EXPECT_EQ(fourth.InstanceNumber(), 1);

    third.reset();
    first.reset();
    EXPECT_FALSE(fourth.AnotherCopyRuns());
}

TEST(InstanceSlots, OnlyCopiesOfTheSameSettingsFileShareIt) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "a");
    std::filesystem::create_directories(dir.path() / "b");
    std::filesystem::create_directory_symlink(dir.path() / "a", dir.path() / "link");
    const QString slotDirectory = Q(dir.path() / "slots");
    // Both copies use one slot directory and differ only in their settings file, so
    // AnotherCopyRuns() is true while AnotherCopySharesSettings() is false.
    InstanceSlot first(slotDirectory, Q(dir.path() / "a" / "KIRI.INI"));
    auto other = std::make_unique<InstanceSlot>(slotDirectory, Q(dir.path() / "b" / "KIRI.INI"));
    EXPECT_TRUE(first.AnotherCopyRuns());
    EXPECT_FALSE(first.AnotherCopySharesSettings());
    EXPECT_FALSE(other->AnotherCopySharesSettings());
    // The same file through a linked directory is the same file.
    auto same = std::make_unique<InstanceSlot>(slotDirectory, Q(dir.path() / "link" / "KIRI.INI"));
    EXPECT_TRUE(first.AnotherCopySharesSettings());
    EXPECT_FALSE(other->AnotherCopySharesSettings());
    same.reset();
    EXPECT_FALSE(first.AnotherCopySharesSettings());
    // A copy that names no file counts as one that shares it.
    InstanceSlot unknown(slotDirectory);
    EXPECT_TRUE(first.AnotherCopySharesSettings());
}

TEST(InstanceSlots, CopiesInOtherProcesses) {
    TempDir dir;
    ChildCopy a(Q(dir.path()));
    ChildCopy b(Q(dir.path()));
    ASSERT_EQ(a.number, 0);
    ASSERT_EQ(b.number, 1);
    InstanceSlot self(Q(dir.path()));
    EXPECT_EQ(self.InstanceNumber(), 2);
    EXPECT_TRUE(self.AnotherCopyRuns());
    a.Kill(); // a crashed copy frees its slot with its process
    EXPECT_FALSE(self.SlotHeld(0));
    EXPECT_TRUE(self.AnotherCopyRuns());
    b.Kill();
    EXPECT_FALSE(self.AnotherCopyRuns());
}

TEST(InstanceSlots, CopiesStartedAtOnceGetDistinctSlots) {
    TempDir dir;
    const QString directory = Q(dir.path());
    int go[2], report[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(report), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 3; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            char start;
            if (read(go[0], &start, 1) != 1) {
                _exit(1);
            }
            InstanceSlot slot(directory);
            const char number = static_cast<char>(slot.InstanceNumber());
            if (write(report[1], &number, 1) != 1) {
                _exit(1);
            }
            pause();
            _exit(0);
        }
        children.push_back(pid);
    }
    // Each child blocks on reading one byte, so three bytes release exactly three children.
    ASSERT_EQ(write(go[1], "xxx", 3), 3); // all three start together
    std::vector<int> numbers;
    for (int i = 0; i < 3; ++i) {
        char number = -1;
        ASSERT_EQ(read(report[0], &number, 1), 1);
        numbers.push_back(number);
    }
    for (const pid_t pid : children) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    for (const int fd : {go[0], go[1], report[0], report[1]}) {
        close(fd);
    }
    // The children report in whatever order they won their slots, for example 2, 0, 1. Only the
    // set of numbers is fixed, so it is sorted before comparing.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2}));
}

TEST(InstanceSlots, ProgramsStartedByACopyDoNotHoldItsSlot) {
    TempDir dir;
    // Declared outside the block so that the started program outlives the slot.
    QProcess child;
    {
        InstanceSlot slot(Q(dir.path()));
        ASSERT_EQ(slot.InstanceNumber(), 0);
        child.start("sleep", {"30"});
        ASSERT_TRUE(child.waitForStarted());
    }
    // Sleep is still running here. Had it inherited the hold on slot 0, this copy would get number
    // 1.
    InstanceSlot next(Q(dir.path()));
    EXPECT_EQ(next.InstanceNumber(), 0);
    EXPECT_FALSE(next.AnotherCopyRuns());
    child.kill();
    child.waitForFinished();
}

TEST(InstanceSlots, UnusableLockDirectoryMeansNoOtherCopy) {
    TempDir dir;
    // A regular file stands where the directory should be, so no slot can be taken; the number
    // falls back to 0, as for a copy that runs alone.
    const auto file = dir / "not-a-dir";
    FILE* f = fopen(file.c_str(), "w");
    fclose(f);
    InstanceSlot slot(Q(file));
    EXPECT_FALSE(slot.IsHeld());
    EXPECT_EQ(slot.InstanceNumber(), 0);
    EXPECT_FALSE(slot.AnotherCopyRuns());
}
