/*
 * Checks how edits to a mimeapps.list reach the disk. Each case builds its files in its own
 * TempDir, opens the list, and in most of them changes keys in memory with set or remove before
 * save writes the result. Files are compared whole, so a line that moved or vanished shows up as
 * well as a wrong value. Open gives a result that tests false when the path cannot be read, and
 * save gives nullopt on success and a message when the write is refused.
 */
#include "app/MimeAppsList.h"

#include "support/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiri::test {
namespace {

namespace fs = std::filesystem;
using app::MimeAppsList;

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

const char* const kDefaults = MimeAppsList::DefaultGroup;

// Every line we do not own stays as it was: comments, unknown groups, other
// keys, blank lines, even a line that is no key at all.
TEST(MimeAppsListTest, OnlyTheChangedKeyIsRewritten) {
    TempDir temp;
    const std::string before = "# written by hand\n"
                               "[X-Vendor Settings]\n"
                               "text/plain=not-a-default.desktop\n"
                               "\n"
                               "[Default Applications]\n"
                               "image/png=viewer.desktop;\n"
                               "text/plain=old.desktop;\n"
                               "odd line\n"
                               "\n"
                               "[Added Associations]\n"
                               "text/plain=old.desktop;other.desktop;\n";
    writeFile(temp / "mimeapps.list", before);
    QString error;
    auto list = MimeAppsList::Open(Q(temp / "mimeapps.list"), &error);
    ASSERT_TRUE(list) << error.toStdString();
    // The same key stands earlier in [X-Vendor Settings], so this passes only if the lookup is
    // bound to its group. The value comes back raw, with its closing semicolon.
    EXPECT_EQ(list->value(kDefaults, "text/plain"), "old.desktop;");
    list->set(kDefaults, "text/plain", "new.desktop;");
    // A key the group lacks goes after the group's last line that is not blank: here below "odd
    // line" and above the blank line that parts it from [Added Associations].
    list->set(kDefaults, "text/html", "browser.desktop;");
    // Removing an absent key reports false and must leave no trace in the saved text.
    EXPECT_FALSE(list->remove(kDefaults, "audio/x-none"));
    ASSERT_EQ(list->save(), std::nullopt);
    EXPECT_EQ(readFile(temp / "mimeapps.list"), "# written by hand\n"
                                                "[X-Vendor Settings]\n"
                                                "text/plain=not-a-default.desktop\n"
                                                "\n"
                                                "[Default Applications]\n"
                                                "image/png=viewer.desktop;\n"
                                                "text/plain=new.desktop;\n"
                                                "odd line\n"
                                                "text/html=browser.desktop;\n"
                                                "\n"
                                                "[Added Associations]\n"
                                                "text/plain=old.desktop;other.desktop;\n");
}

TEST(MimeAppsListTest, RemovingTakesEveryLineOfTheKeyInItsGroupOnly) {
    TempDir temp;
    // The second a/b line has blanks around its equals sign and still counts as the same key, so
    // one remove has to take both lines.
    writeFile(temp / "m.list", "[Default Applications]\na/b=x;\nc/d=y;\na/b = z;\n"
                               "[Added Associations]\na/b=x;\n");
    QString error;
    auto list = MimeAppsList::Open(Q(temp / "m.list"), &error);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->remove(kDefaults, "a/b"));
    ASSERT_EQ(list->save(), std::nullopt);
    EXPECT_EQ(readFile(temp / "m.list"), "[Default Applications]\nc/d=y;\n"
                                         "[Added Associations]\na/b=x;\n");
}

TEST(MimeAppsListTest, AMissingFileAndItsDirectoryAreMade) {
    TempDir temp;
    QString error;
    // Neither "new" nor "new/config" exists yet. Open treats that as an empty list, and the
    // directories are made by save.
    auto list = MimeAppsList::Open(Q(temp / "new/config/mimeapps.list"), &error);
    ASSERT_TRUE(list);
    list->set(kDefaults, "text/plain", "a.desktop;");
    ASSERT_EQ(list->save(), std::nullopt);
    EXPECT_EQ(readFile(temp / "new/config/mimeapps.list"),
              "[Default Applications]\ntext/plain=a.desktop;\n");
}

TEST(MimeAppsListTest, ALinkedFileIsWrittenThroughItsLink) {
    TempDir temp;
    writeFile(temp / "dotfiles/mimeapps.list", "[Default Applications]\n");
    fs::create_symlink(temp / "dotfiles/mimeapps.list", temp / "mimeapps.list");
    QString error;
    auto list = MimeAppsList::Open(Q(temp / "mimeapps.list"), &error);
    ASSERT_TRUE(list);
    list->set(kDefaults, "text/plain", "a.desktop;");
    ASSERT_EQ(list->save(), std::nullopt);
    // A save that renamed a new file over this path would replace the link with a plain file and
    // leave the target in dotfiles with its old text. Both are checked, the link here and the
    // target below.
    EXPECT_TRUE(fs::is_symlink(temp / "mimeapps.list"));
    EXPECT_EQ(readFile(temp / "dotfiles/mimeapps.list"),
              "[Default Applications]\ntext/plain=a.desktop;\n");
}

TEST(MimeAppsListTest, FilesThatCannotBeWrittenAreRefusedAndLeftAlone) {
    TempDir temp;
    QString error;
    // The configuration directory is a file: nothing can be made below it.
    writeFile(temp / "config", "not a directory");
    // Open still succeeds here, since a path with nothing at it counts as an empty list; the
    // trouble shows at save.
    auto below = MimeAppsList::Open(Q(temp / "config/mimeapps.list"), &error);
    ASSERT_TRUE(below);
    below->set(kDefaults, "text/plain", "a.desktop;");
    EXPECT_NE(below->save(), std::nullopt);
    EXPECT_EQ(readFile(temp / "config"), "not a directory");
    // A directory in the file's place cannot be read.
    fs::create_directories(temp / "dir.list");
    EXPECT_FALSE(MimeAppsList::Open(Q(temp / "dir.list"), &error));
    EXPECT_TRUE(error.contains("dir.list"));

    // Permission bits do not stop root, so the save below would succeed. The skip stands here
    // because the checks above hold for root too.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes read-only files";
    }
    writeFile(temp / "ro.list", "[Default Applications]\n");
    // The directory itself stays writable, so replacing the file by a rename would work. The
    // refusal has to come from the mode of the file.
    chmod((temp / "ro.list").c_str(), 0444);
    auto readOnly = MimeAppsList::Open(Q(temp / "ro.list"), &error);
    ASSERT_TRUE(readOnly);
    readOnly->set(kDefaults, "text/plain", "a.desktop;");
    const auto refused = readOnly->save();
    ASSERT_NE(refused, std::nullopt);
    // The message is Japanese for "cannot write".
    EXPECT_TRUE(refused->contains("書き込めません"));
    EXPECT_EQ(readFile(temp / "ro.list"), "[Default Applications]\n");
}

} // namespace
} // namespace kiri::test
