/*
 * Exercises the life of a work directory on real files: creation, takeover of a leftover one,
 * removal, and the choice of its parent. The tests put links, plain files and directories of other
 * modes in its way and then check both what was removed and what was left. Each works inside
 * TempDir directories, but the umask and TMPDIR belong to the whole process and have to be put
 * back.
 */
#include "app/WorkDirectory.h"

#include "support/Files.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kiri::app;
using kiri::test::makeTree;
using kiri::test::readTree;
using kiri::test::TempDir;
using kiri::test::writeFile;
namespace fs = std::filesystem;

namespace {

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Uses lstat, so a link is not followed. The mask drops the file type and keeps the permission,
// set-id and sticky bits.
mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

} // namespace

TEST(WorkDirectory, CreatesAPrivateDirectoryAndRemovesItAtTheEnd) {
    TempDir parent;
    // With nothing masked, 0700 can come only from the class itself; under a umask of 077 even a
    // request for 0777 would end as 0700.
    const mode_t oldMask = umask(0);
    fs::path made;
    {
        WorkDirectory work(3, Q(parent.path()));
        umask(oldMask);
        ASSERT_TRUE(work.IsValid());
        EXPECT_EQ(work.Path(), Q(parent / "LH_TMP3") + "/");
        EXPECT_FALSE(work.TakenOver());
        // Copied out because the object is gone when the path is checked.
        made = work.FilesystemPath();
        EXPECT_EQ(ModeOf(made), 0700u);
        makeTree(made, {{"a.txt", "x"}, {"sub/deeper/b.txt", "y"}, {"empty/", ""}});
    }
    EXPECT_FALSE(fs::exists(made));
}

TEST(WorkDirectory, TakesOverOnlyItsOwnPrivateDirectory) {
    TempDir parent;
    TempDir elsewhere;
    writeFile(elsewhere / "precious.txt", "keep");
    fs::create_directory(parent / "LH_TMP0");
    // Set explicitly, since the mode that create_directory gives depends on the umask.
    fs::permissions(parent / "LH_TMP0", fs::perms::owner_all, fs::perm_options::replace);
    writeFile(parent / "LH_TMP0" / "left.txt", "from a crashed run");
    fs::create_directory(parent / "LH_TMP1");
    // This is 0755: others may read it, so it does not count as private.
    fs::permissions(parent / "LH_TMP1",
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    fs::create_directory_symlink(elsewhere.path(), parent / "LH_TMP2");
    writeFile(parent / "LH_TMP3", "a file");

    {
        WorkDirectory ours(0, Q(parent.path()));
        EXPECT_TRUE(ours.TakenOver());
        EXPECT_EQ(ours.Path(), Q(parent / "LH_TMP0") + "/");
    }
    // The name is occupied by an open directory, a link and a plain file in turn. Each time a
    // fresh directory is made under the wanted name plus a dot and a suffix.
    for (int n : {1, 2, 3}) {
        WorkDirectory other(n, Q(parent.path()));
        ASSERT_TRUE(other.IsValid()) << n;
        EXPECT_FALSE(other.TakenOver()) << n;
        EXPECT_TRUE(other.Path().startsWith(Q(parent / ("LH_TMP" + std::to_string(n))) + "."))
            << other.Path().toStdString();
        EXPECT_EQ(ModeOf(other.FilesystemPath()), 0700u);
    }
    // Nothing of the directories that were not ours was touched.
    EXPECT_TRUE(fs::is_directory(parent / "LH_TMP1"));
    EXPECT_TRUE(fs::is_symlink(parent / "LH_TMP2"));
    // The destructors have run by now, so this covers removal as well as creation.
    EXPECT_EQ(kiri::test::readFile(elsewhere / "precious.txt"), "keep");
    EXPECT_TRUE(fs::is_regular_file(parent / "LH_TMP3"));
}

TEST(WorkDirectory, CleaningNeverFollowsSymbolicLinks) {
    TempDir root;
    const fs::path outside = root / "outside";
    makeTree(outside, {{"keep.txt", "precious"}, {"inner/keep2.txt", "also"}});
    const fs::path work = root / "work";
    makeTree(work, {{"a.txt", "x"}, {"sub/b.txt", "y"}, {"sub/deeper/c.txt", "z"}});
    fs::create_directory_symlink(outside, work / "dirlink");
    // A second link deeper down checks the recursion, not just the top level.
    fs::create_directory_symlink(outside, work / "sub" / "deeper" / "dirlink");
    fs::create_symlink(outside / "keep.txt", work / "filelink");
    fs::create_symlink(root / "missing", work / "dangling");

    EXPECT_TRUE(CleanWorkDirectory(work));
    // Asks about the entry itself; plain exists would follow a link and report a dangling one as
    // absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(work)));
    EXPECT_EQ(readTree(outside),
              (std::map<std::string, std::string>{
                  {"inner/", ""}, {"inner/keep2.txt", "also"}, {"keep.txt", "precious"}}));

    // A work directory that is itself a link: nothing behind it is removed.
    fs::create_directory_symlink(outside, root / "linked");
    EXPECT_FALSE(CleanWorkDirectory(root / "linked"));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    // A directory that does not exist counts as cleaned, while a link is refused.
    EXPECT_TRUE(CleanWorkDirectory(root / "never-made"));
}

TEST(WorkDirectory, DeletingPlainFilesKeepsDirectoriesAndLinks) {
    TempDir root;
    makeTree(root / "work", {{"a.txt", "x"}, {"b.bin", "y"}, {"sub/c.txt", "z"}});
    writeFile(root / "target.txt", "t");
    fs::create_symlink(root / "target.txt", root / "work" / "link");
    DeletePlainFiles(root / "work");
    EXPECT_FALSE(fs::exists(root / "work" / "a.txt"));
    EXPECT_FALSE(fs::exists(root / "work" / "b.bin"));
    EXPECT_TRUE(fs::exists(root / "work" / "sub" / "c.txt"));
    EXPECT_TRUE(fs::is_symlink(root / "work" / "link"));
    EXPECT_TRUE(fs::exists(root / "target.txt"));
}

TEST(WorkDirectory, DefaultParentIsTmpdirElseTmp) {
    // A null value means the variable was unset, which is different from empty and decides whether
    // it is restored at the end.
    const QByteArray saved = qgetenv("TMPDIR");
    TempDir dir;
    qputenv("TMPDIR", dir.path().string().c_str());
    EXPECT_EQ(WorkDirectory::DefaultParent(), Q(dir.path()));
    qputenv("TMPDIR", "/no/such/directory");
    EXPECT_EQ(WorkDirectory::DefaultParent(), "/tmp");
    qunsetenv("TMPDIR");
    EXPECT_EQ(WorkDirectory::DefaultParent(), "/tmp");
    if (!saved.isNull()) {
        qputenv("TMPDIR", saved);
    }
}
