// The file dialog's decisions on real directories: the directory list, the
// file list's pattern and order, what OK makes of the edit box, the history.

#include "dialogs/OpenFileState.h"

#include "app/ProfileFile.h"
#include "dialogs/VolumeList.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <utime.h>

using kiri::dialogs::OpenFileState;

namespace {

QString str(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Sets access and modification time alike, in whole seconds since 1970. The date order test
// depends on two files getting exactly the same stamp.
void setTime(const std::filesystem::path& path, std::int64_t seconds) {
    utimbuf times{seconds, seconds};
    ::utime(path.c_str(), &times);
}

TEST(OpenFileState, DirectoryListHoldsRootComponentsAndSubdirectories) {
    kiri::test::TempDir temp;
    kiri::test::makeTree(temp.path(),
                         {{"Zeta/", ""}, {"alpha/", ""}, {".hidden/", ""}, {"file.txt", "x"}});
    // The link leads to a directory, but the expected list leaves it out, like the hidden
    // directory and the plain file.
    std::filesystem::create_directory_symlink(temp / "alpha", temp / "link");
    OpenFileState state(OpenFileState::OpenArchive, str(temp.path()));
    const auto list = state.directoryItems();
    const QString root = kiri::dialogs::VolumeList::rootOf(str(temp.path()));
    const QStringList components =
        str(temp.path()).mid(root.size()).split(u'/', Qt::SkipEmptyParts);
    // With a root of "/" and a start in /tmp/t1 the list reads "/", "tmp", "t1", "alpha", "Zeta".
    // The root takes index 0, so the current directory sits at components.size(), here 2, and its
    // subdirectories follow, sorted without regard to case.
    QStringList expected = QStringList{root} + components + QStringList{"alpha", "Zeta"};
    EXPECT_EQ(list.items, expected);
    EXPECT_EQ(list.currentIndex, components.size());

    // Down into a subdirectory, then up to an ancestor.
    EXPECT_FALSE(state.openDirectoryItem(list.currentIndex));
    // One past the current directory is "alpha", two past it is "Zeta".
    ASSERT_TRUE(state.openDirectoryItem(list.currentIndex + 2));
    EXPECT_EQ(state.currentDir(), str(temp / "Zeta"));
    // The index from the first list still fits: inside Zeta the list only grew by one component at
    // the end of the path, so this position names the temporary directory, now the parent.
    ASSERT_TRUE(state.openDirectoryItem(list.currentIndex));
    EXPECT_EQ(state.currentDir(), str(temp.path()));
    ASSERT_TRUE(state.openDirectoryItem(0));
    EXPECT_EQ(state.currentDir(), root);
    EXPECT_EQ(state.directoryItems().currentIndex, 0);
}

TEST(OpenFileState, UnusableStartDirectoryFallsBackToTheCurrentOne) {
    OpenFileState state(OpenFileState::OpenArchive, "/no/such/directory");
    // The fallback is the working directory of the process, so the state never starts in a place
    // that cannot be listed.
    EXPECT_EQ(state.currentDir(), QDir::currentPath());
}

TEST(OpenFileState, FileListFollowsPatternAndOrder) {
    kiri::test::TempDir temp;
    kiri::test::makeTree(temp.path(), {{"b.lzh", "1"},
                                       {"A.LZH", "2"},
                                       {"c.txt", "3"},
                                       {"noext", "4"},
                                       {"_x.lzh", "5"},
                                       {"sub.lzh/", ""},
                                       {"日本.lzh", "6"}});
    OpenFileState state(OpenFileState::OpenArchive, str(temp.path()));
    auto names = [&] {
        QStringList list;
        for (const auto& file : state.files()) {
            list << file.name;
        }
        return list;
    };
    // Letters compare as capitals: "_" (0x5F) sorts after "B"; names keep their case.
    EXPECT_EQ(names(), (QStringList{"A.LZH", "b.lzh", "_x.lzh", "日本.lzh"}));
    state.setFilePattern("*.*");
    // Six are the plain files. "*.*" takes "noext" although it has no dot, and the directory
    // "sub.lzh" stays out although its name fits the pattern.
    EXPECT_EQ(names().size(), 6);
    EXPECT_TRUE(names().contains("noext"));
    state.setFilePattern("?.TXT");
    // "?" stands for exactly one character and case is ignored, so "c.txt" fits "?.TXT".
    EXPECT_EQ(names(), QStringList{"c.txt"});

    // The stamps contradict the name order on purpose, and "A.LZH" and "日本.lzh" share one, so the
    // expected result shows both newest first and the treatment of a tie.
    setTime(temp / "b.lzh", 1700000000);
    setTime(temp / "A.LZH", 1600000000);
    setTime(temp / "_x.lzh", 1800000000);
    setTime(temp / "日本.lzh", 1600000000);
    state.setFilePattern("*.lzh");
    state.setDateOrder(true);
    EXPECT_EQ(names(), (QStringList{"_x.lzh", "b.lzh", "A.LZH", "日本.lzh"}));

    // Equal stamps keep the order they came in.
    std::vector<OpenFileState::FileItem> same = {{"z", QDateTime::fromSecsSinceEpoch(5)},
                                                 {"a", QDateTime::fromSecsSinceEpoch(5)},
                                                 {"m", QDateTime::fromSecsSinceEpoch(9)}};
    // "z" comes in before "a", so a sort that fell back on names for equal stamps would swap them
    // and fail.
    OpenFileState::sortFiles(same, true);
    EXPECT_EQ(same[0].name, "m");
    EXPECT_EQ(same[1].name, "z");
    EXPECT_EQ(same[2].name, "a");
}

TEST(OpenFileState, OkMakesPathsOfTheEditText) {
    kiri::test::TempDir temp;
    OpenFileState state(OpenFileState::OpenArchive, str(temp.path()));
    const QString dir = state.currentDir();
    using Kind = OpenFileState::OkResult::Kind;
    const std::tuple<QString, Kind, QStringList> cases[] = {
        {"*.doc", Kind::NewPattern, {}},
        {"a?.lzh", Kind::NewPattern, {}},
        {"", Kind::Nothing, {}},
        {"   ", Kind::Nothing, {}},
        {"name.lzh", Kind::Accept, {dir + "/name.lzh"}},
        {"my file.lzh ", Kind::Accept, {dir + "/my file.lzh"}},
        {"/abs/x.lzh ", Kind::Accept, {"/abs/x.lzh"}},
        {"\"/a/b c.lzh\" \"/a/d.lzh\" ", Kind::Accept, {"/a/b c.lzh", "/a/d.lzh"}},
    };
    // Unquoted text is one name, inner blanks included, and loses its trailing blank. Quoted text
    // is split into several paths. A wildcard makes the text a pattern before any path is built,
    // and blank text does nothing.
    for (const auto& [text, kind, paths] : cases) {
        const auto result = state.ok(text);
        EXPECT_EQ(result.kind, kind) << text.toStdString();
        EXPECT_EQ(result.paths, paths) << text.toStdString();
    }
    // In a root the separator is not doubled.
    state.setCurrentDir("/");
    EXPECT_EQ(state.ok("x.lzh").paths, QStringList{"/x.lzh"});
    // What the file list puts into the edit box comes back as the same paths.
    state.setCurrentDir(dir);
    // One name contains quotation marks itself, so selectionText has to write them in a form that
    // ok can tell from the marks around each name.
    const QStringList chosen = {"a b.lzh", "say \"hi\".lzh", "c.lzh"};
    const QString text = state.selectionText(chosen);
    EXPECT_EQ(state.ok(text).paths,
              (QStringList{dir + "/a b.lzh", dir + "/say \"hi\".lzh", dir + "/c.lzh"}));
    // A single choice is written without quotation marks but with a trailing blank, which ok drops
    // again.
    EXPECT_EQ(state.selectionText({"one.lzh"}), dir + "/one.lzh ");
}

TEST(OpenFileState, HistoryKeepsFourNewestWithoutDuplicates) {
    const QStringList full = {"/d1", "/d2", "/d3", "/d4"};
    // A new directory goes to the front and pushes out the oldest. One already listed leaves the
    // order as it is rather than moving up, and a short history is filled with empty strings to
    // four entries.
    EXPECT_EQ(OpenFileState::updatedHistory(full, "/d5"),
              (QStringList{"/d5", "/d1", "/d2", "/d3"}));
    EXPECT_EQ(OpenFileState::updatedHistory(full, "/d3"), full);
    EXPECT_EQ(OpenFileState::updatedHistory({}, "/x"), (QStringList{"/x", "", "", ""}));

    kiri::test::TempDir temp;
    const QString ini = str(temp / "KIRI.INI");
    kiri::test::writeFile(temp / "KIRI.INI", "[Flags]\nMenuType=1\n[OpenDirList]\nDir1=/old\n");
    OpenFileState state(OpenFileState::OpenArchive, str(temp.path()));
    state.saveHistory(ini);
    // The current directory is put before the stored "/old". The check after this one makes sure
    // that writing the history leaves the other sections of the file alone.
    EXPECT_EQ(OpenFileState::readHistory(ini), (QStringList{str(temp.path()), "/old", "", ""}));
    EXPECT_EQ(kiri::app::ReadProfileString(ini, "Flags", "MenuType"), "1");
}

TEST(OpenFileState, ModesAndTypes) {
    EXPECT_EQ(OpenFileState::caption(0), "LZHファイルを開く");
    EXPECT_EQ(OpenFileState::caption(3), "名前を付けて保存");
    EXPECT_EQ(OpenFileState::fileTypes(0).size(), 4);
    EXPECT_EQ(OpenFileState::initialEditText(3), ".lzh");
    EXPECT_EQ(OpenFileState::initialPattern(1), "*.*");
    EXPECT_EQ(OpenFileState::patternOfType("LZHﾌｧｲﾙ(*.LZH)"), "*.LZH");
    EXPECT_EQ(
        kiri::dialogs::VolumeList::pictureFor("/mnt/ramdisk", kiri::dialogs::VolumeKind::Fixed),
        129);
    // The arguments are the file system's type, its source and its mount point. In the last case
    // the source is not a disk, so the answer cannot come from asking the device.
    EXPECT_EQ(kiri::dialogs::VolumeList::kindOf("tmpfs", "tmpfs", "/tmp"),
              kiri::dialogs::VolumeKind::Ram);
    EXPECT_EQ(kiri::dialogs::VolumeList::kindOf("nfs4", "srv:/x", "/net"),
              kiri::dialogs::VolumeKind::Network);
    EXPECT_EQ(kiri::dialogs::VolumeList::kindOf("vfat", "/dev/null", "/media/usb"),
              kiri::dialogs::VolumeKind::Removable);
}

} // namespace
