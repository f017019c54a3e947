/*
 * Checks how a default program is found for a MIME type and how its Exec line becomes a command.
 * The fixture points the XDG variables into a temporary directory, so a test builds its own
 * desktop by writing mimeapps.list files and desktop entries there and then asks
 * DefaultApplication. Which directory a list is written to decides its rank, while the entries
 * have to exist as well, since a default naming a missing entry is skipped. The variables are set
 * before the test body runs, so queries see the test's directories first.
 */
#include "app/DefaultApplication.h"

#include "support/Files.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace kiri::test {
namespace {

namespace fs = std::filesystem;
using app::DefaultApplication;

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The XDG directories pointed into a temporary directory for one test.
class DefaultApplicationTest : public ::testing::Test {
protected:
    // temp is a member, so it is already constructed when this body builds paths from it.
    DefaultApplicationTest() {
        set("XDG_CONFIG_HOME", temp / "config");
        set("XDG_CONFIG_DIRS", temp / "etc");
        set("XDG_DATA_HOME", temp / "data");
        // /usr/share stays behind the temporary share directory, so the system's MIME data can
        // still be reached while the test's own files come first.
        qputenv("XDG_DATA_DIRS", (Q(temp / "share") + QStringLiteral(":/usr/share")).toUtf8());
        // Two names in order of preference. They become the lower-case prefixes kde- and gnome-
        // that the tests below use in list names.
        qputenv("XDG_CURRENT_DESKTOP", "KDE:GNOME");
    }
    // Removes what the constructor set, so a later test in the same process does not inherit paths
    // into this test's directory.
    ~DefaultApplicationTest() override {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME",
                                 "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP"}) {
            qunsetenv(name);
        }
    }
    void set(const char* name, const fs::path& path) { qputenv(name, Q(path).toUtf8()); }
    // A desktop entry installed in the user's data directory.
    void install(const std::string& id, const std::string& exec, const std::string& extra = {}) {
        // exec is written as it stands, so a caller supplies the escapes of the file format
        // itself. extra follows in the same group and needs its own line ends.
        writeFile(temp / "data/applications" / id, "[Desktop Entry]\nType=Application\nName=" + id +
                                                       "\nExec=" + exec + "\n" + extra);
    }
    // Reduces the result to the desktop id, or nothing when no program is found. The file /w/f is
    // only an argument for the command; the tests never create it.
    std::optional<QString> defaultFor(const QString& type) {
        const auto found = DefaultApplication::ForMimeType(type, QStringLiteral("/w/f"));
        return found ? std::optional(found->DesktopId) : std::nullopt;
    }

    TempDir temp;
};

TEST_F(DefaultApplicationTest, TheFilesGoInTheStandardsOrder) {
    const QStringList files = DefaultApplication::MimeAppsFiles();
    const QString t = Q(temp.path());
    // The directory ranks before the desktop name: the kde, gnome and general lists of config all
    // come before the first list of etc.
    const QStringList expected{
        t + "/config/kde-mimeapps.list",
        t + "/config/gnome-mimeapps.list",
        t + "/config/mimeapps.list",
        t + "/etc/kde-mimeapps.list",
        t + "/etc/gnome-mimeapps.list",
        t + "/etc/mimeapps.list",
        t + "/data/applications/kde-mimeapps.list",
        t + "/data/applications/gnome-mimeapps.list",
        t + "/data/applications/mimeapps.list",
    };
    // The lists of the share directories follow these nine, and /usr/share is among them, so only
    // the front of the result is compared.
    ASSERT_GE(files.size(), expected.size());
    EXPECT_EQ(files.mid(0, expected.size()), expected);
    // Index 9 + 2 = 11 is the third list of the temporary share directory, the general one after
    // kde and gnome.
    EXPECT_EQ(files[expected.size() + 2], t + "/share/applications/mimeapps.list");
}

TEST_F(DefaultApplicationTest, TheFirstInstalledDefaultOfTheFirstFileWins) {
    install("editor.desktop", "editor %F");
    install("viewer.desktop", "viewer");
    install("kde-viewer.desktop", "kviewer");
    // The lists are added from the weakest place to the strongest and none is removed, so each
    // later answer comes from precedence and not from a lack of rivals.
    writeFile(temp / "data/applications/mimeapps.list",
              "[Default Applications]\ntext/plain=viewer.desktop\n");
    EXPECT_EQ(defaultFor("text/plain"), "viewer.desktop");
    // The user's config beats the data directories; a missing entry is passed over.
    writeFile(temp / "config/mimeapps.list",
              "[Default Applications]\ntext/plain=gone.desktop;editor.desktop;\n");
    EXPECT_EQ(defaultFor("text/plain"), "editor.desktop");
    // A desktop-specific file beats the general one of its directory.
    writeFile(temp / "config/gnome-mimeapps.list",
              "# comment\n[Default Applications]\ntext/plain=kde-viewer.desktop\n");
    EXPECT_EQ(defaultFor("text/plain"), "kde-viewer.desktop");
    EXPECT_EQ(defaultFor("image/png"), std::nullopt);
}

TEST_F(DefaultApplicationTest, AddedAssociationsWhenNoDefaultIsSet) {
    install("viewer.desktop", "viewer");
    // text/html appears only under Added Associations. The default in the same file is for
    // image/png, so it must not be taken for text/html.
    writeFile(temp / "etc/mimeapps.list",
              "[Added Associations]\ntext/html=viewer.desktop;\n[Default Applications]\n"
              "image/png=viewer.desktop\n");
    EXPECT_EQ(defaultFor("text/html"), "viewer.desktop");
}

TEST_F(DefaultApplicationTest, TheCommandDropsFieldCodesAndTakesTheFileLast) {
    // The quotes go but the space inside them stays in the program's path. %U and %i vanish, and
    // %% becomes a single percent sign.
    install("a.desktop", "\"/opt/my app/run\" --open %U --pct=100%% %i");
    const auto command = [&](const std::string& id) {
        return DefaultApplication::CommandOf(Q(temp / "data/applications" / id),
                                             QStringLiteral("/w/a b.txt"));
    };
    // The file is added as one argument, its space intact, and not at the place where %U stood.
    EXPECT_EQ(command("a.desktop"),
              (QStringList{"/opt/my app/run", "--open", "--pct=100%", "/w/a b.txt"}));
    // Escaped twice in the file: as a string, then inside the quotes.
    install("escaped.desktop", "\"/opt/a\\\\$b/run\" %f");
    // The file holds two backslashes before the dollar sign. The string escape leaves one, and
    // unquoting then turns backslash and dollar into a plain dollar.
    EXPECT_EQ(command("escaped.desktop"), (QStringList{"/opt/a$b/run", "/w/a b.txt"}));
    install("hidden.desktop", "hidden", "Hidden=true\n");
    install("noexec.desktop", "");
    writeFile(temp / "data/applications/link.desktop",
              "[Desktop Entry]\nType=Link\nURL=http://x\nExec=x\n");
    // Four ways to get no command: the entry is hidden, its Exec is empty, its type is Link even
    // though it has an Exec, or the file does not exist.
    for (const std::string id : {"hidden.desktop", "noexec.desktop", "link.desktop", "none"}) {
        EXPECT_TRUE(command(id).isEmpty()) << id;
    }
}

TEST_F(DefaultApplicationTest, AFileIsLookedUpByItsMimeType) {
    // This id has a dash too, but its file lies directly in applications, so a dash alone does not
    // mean a subdirectory.
    install("vendor-viewer.desktop", "viewer");
    fs::create_directories(temp / "share/applications/other");
    writeFile(temp / "share/applications/other/editor.desktop",
              "[Desktop Entry]\nType=Application\nExec=editor\n");
    writeFile(temp / "config/mimeapps.list",
              "[Default Applications]\ntext/plain=vendor-viewer.desktop\n"
              "text/html=other-editor.desktop\n");
    // Name and content agree for both files, so either way of detecting the type leads to the same
    // entry.
    writeFile(temp / "w/readme.txt", "text");
    writeFile(temp / "w/page.html", "<html><body></body></html>");
    const auto text = DefaultApplication::ForFile(Q(temp / "w/readme.txt"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Program, QStringLiteral("viewer"));
    // The Exec line has no field code at all, and the file is still passed.
    EXPECT_EQ(text->Arguments, QStringList{Q(temp / "w/readme.txt")});
    // A desktop id with "-" may be installed in a subdirectory.
    const auto html = DefaultApplication::ForFile(Q(temp / "w/page.html"));
    ASSERT_TRUE(html);
    EXPECT_EQ(html->Program, QStringLiteral("editor"));
}

} // namespace
} // namespace kiri::test
