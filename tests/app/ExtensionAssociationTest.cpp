/*
 * Checks how a file extension is tied to a program. The extension leads to a MIME type, and the
 * chosen program's desktop id is written as that type's default in the user's mimeapps.list.
 * Choose reads the text of the program box into a ProgramChoice, Apply carries a choice out, and
 * Associate takes a desktop id directly. The fixture moves the XDG directories and PATH into a
 * temporary directory; the tests then compare the written files, ask CurrentDefault and, where it
 * is installed, compare with xdg-mime.
 */
#include "app/ExtensionAssociation.h"

#include "app/DesktopEntry.h"
#include "app/InstalledApplications.h"
#include "app/OwnMimeTypes.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kiri::test {
namespace {

namespace fs = std::filesystem;
using app::ExtensionAssociation;
using app::ProgramChoice;

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The XDG directories of one test in a temporary directory, with a few
// desktop entries of its own; the machine's applications stay out.
class ExtensionAssociationTest : public ::testing::Test {
protected:
    // Builds the whole environment before the test body runs: user and system directories, a MIME
    // database, two programs on PATH and two desktop entries.
    ExtensionAssociationTest() {
        qputenv("XDG_CONFIG_HOME", Q(temp / "config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", Q(temp / "etc").toUtf8());
        qputenv("XDG_DATA_HOME", Q(temp / "data").toUtf8());
        // The system's MIME database, but none of its applications.
        fs::create_directories(temp / "share/applications");
        fs::create_directories(temp / "sysmime");
        // Only the mime directory is linked. Putting /usr/share itself on the data path would
        // bring in its applications as well and make the list depend on the machine.
        fs::create_directory_symlink("/usr/share/mime", temp / "sysmime/mime");
        qputenv("XDG_DATA_DIRS", (Q(temp / "share") + ":" + Q(temp / "sysmime")).toUtf8());
        // Without a current desktop only the general mimeapps.list counts. A test that needs
        // desktop-specific lists sets the variable itself.
        qunsetenv("XDG_CURRENT_DESKTOP");
        // xdg-mime takes an entry only when its program is on PATH.
        for (const char* program : {"viewer", "ed"}) {
            writeFile(temp / "bin" / program, "#!/bin/sh\n");
            chmod((temp / "bin" / program).c_str(), 0755);
        }
        // The test's programs come first, but the old PATH stays behind them because tools such as
        // xdg-mime are still run from it.
        qputenv("PATH", Q(temp / "bin").toUtf8() + ":" + path);
        install("viewer.desktop", "Name=Viewer\nName[ja]=ビュワー\nExec=viewer %F\n");
        install("editor.desktop", "Name=Editor\nExec=\"/opt/my editor/ed\" --new %f\n");
    }
    // PATH gets its old value back, since later tests in the same process start programs through
    // it. The XDG variables are removed.
    ~ExtensionAssociationTest() override {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME",
                                 "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP"}) {
            qunsetenv(name);
        }
        qputenv("PATH", path);
    }
    // The group header and Type are supplied here, so keys starts with Name or any other key. An
    // id with a slash puts the entry in a subdirectory, and directory selects the user's or the
    // system's applications.
    void install(const std::string& id, const std::string& keys,
                 const std::string& directory = "data/applications") {
        writeFile(temp / directory / id, "[Desktop Entry]\nType=Application\n" + keys);
    }
    std::string userList() { return readFile(temp / "config/mimeapps.list"); }
    // What xdg-mime says is the default; nothing when it is not installed.
    std::optional<std::string> xdgDefault(const std::string& type) {
        if (!findProgram("xdg-mime")) {
            return std::nullopt;
        }
        // The output ends in a newline that would spoil the comparison. An empty string therefore
        // means that xdg-mime ran but named no default, unlike nothing, which means it is not
        // installed.
        auto out = runProcess({"xdg-mime", "query", "default", type}).out;
        while (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        return out;
    }

    TempDir temp;
    // Read while the members are initialised, before the constructor body changes PATH, so it
    // holds the value to restore.
    const QByteArray path = qgetenv("PATH");
};

TEST_F(ExtensionAssociationTest, TheListHoldsUsableEntriesThatOpenFiles) {
    // Left out of the list because its Exec has no field code, so it gives no sign of taking a
    // file.
    install("noargs.desktop", "Name=NoArgs\nExec=noargs\n");
    install("hidden.desktop", "Name=Hidden\nExec=h %f\nHidden=true\n");
    install("nodisplay.desktop", "Name=Quiet\nExec=q %f\nNoDisplay=true\n");
    // NoDisplay keeps Quiet out, yet this entry is expected in the list: the kiri-program- id
    // marks an entry made for a browsed program.
    install("kiri-program-mine.desktop", "Name=mine\nExec=/x/mine %f\nNoDisplay=true\n");
    install("broken.desktop", "Name=Broken\nExec=\"/never closed %f\n");
    install("link.desktop", "Name=Link\nExec=x %f\n", "share/applications");
    // The keys stand without a [Desktop Entry] header, so the file is no usable entry although its
    // Exec would do.
    writeFile(temp / "data/applications/nogroup.desktop", "Name=X\nExec=x %f\n");
    // The user's hidden copy deletes the system's entry of the same id.
    install("gone.desktop", "Name=Gone\nExec=g %f\n", "share/applications");
    install("gone.desktop", "Hidden=true\n");
    // vendor/app.desktop has the id vendor-app.desktop.
    install("vendor/app.desktop", "Name=App\nExec=app %u\n", "share/applications");
    // Replaces the link.desktop installed above with one whose type is Link, which is not a
    // program.
    writeFile(temp / "share/applications/link.desktop",
              "[Desktop Entry]\nType=Link\nName=Link\nURL=http://x\n");

    QStringList items;
    QStringList ids;
    for (const auto& entry : app::InstalledApplications::List()) {
        items << entry.ItemText();
        ids << entry.Id;
    }
    // An item is the name followed by the command in brackets, without quotes or field codes:
    // "/opt/my editor/ed" --new %f shows as /opt/my editor/ed --new.
    EXPECT_EQ(items, (QStringList{"App(app)", "Editor(/opt/my editor/ed --new)", "mine(/x/mine)",
                                  "ビュワー(viewer)"}));
    // App comes first although the id editor.desktop sorts before vendor-app.desktop, so the order
    // follows the shown name and not the id.
    EXPECT_EQ(ids[0], "vendor-app.desktop");
}

TEST_F(ExtensionAssociationTest, ChoosingAnEntryWritesTheUsersDefault) {
    writeFile(temp / "config/mimeapps.list", "[Added Associations]\ntext/plain=editor.desktop;\n");
    // Normalised makes .txt the same as txt. The second round repeats the first, and the list must
    // still hold a single text/plain line afterwards.
    for (const QString& typed : {QStringLiteral("txt"), QStringLiteral(".txt")}) {
        const auto result = ExtensionAssociation::Associate(ExtensionAssociation::Normalised(typed),
                                                            QStringLiteral("viewer.desktop"));
        EXPECT_TRUE(result.Done) << result.Message.toStdString();
        EXPECT_TRUE(result.Message.isEmpty()) << result.Message.toStdString();
    }
    // The group that was there keeps its text, and the new group is added after an empty line. The
    // editor's association does not stop the viewer from being the default.
    EXPECT_EQ(userList(), "[Added Associations]\ntext/plain=editor.desktop;\n\n"
                          "[Default Applications]\ntext/plain=viewer.desktop;\n");
    // Upper case leads to the same type, so TXT and txt share one default.
    EXPECT_EQ(ExtensionAssociation::CurrentDefault("TXT"), "viewer.desktop");
    if (const auto xdg = xdgDefault("text/plain")) {
        EXPECT_EQ(*xdg, "viewer.desktop");
    }
}

TEST_F(ExtensionAssociationTest, ADesktopsOwnFileIsWrittenWhereItOverridesTheType) {
    // With these names gnome-mimeapps.list outranks kde-mimeapps.list, and both outrank the
    // general list.
    qputenv("XDG_CURRENT_DESKTOP", "GNOME:KDE");
    writeFile(temp / "config/gnome-mimeapps.list",
              "[Default Applications]\ntext/plain=editor.desktop;\n");
    writeFile(temp / "config/kde-mimeapps.list", "[Default Applications]\nimage/png=x;\n");
    // The LZH type's alias stands in the desktop's file: our key replaces it.
    writeFile(temp / "config/gnome-mimeapps.list",
              "[Default Applications]\ntext/plain=editor.desktop;\n"
              "application/x-lzh-compressed=editor.desktop;\n");
    // gnome-mimeapps.list already names text/plain. Writing only the general list would leave
    // editor.desktop in force there.
    ASSERT_TRUE(ExtensionAssociation::Associate("txt", "viewer.desktop").Done);
    const auto lzh = ExtensionAssociation::Associate("lzh", "viewer.desktop");
    EXPECT_TRUE(lzh.Done && lzh.Message.isEmpty()) << lzh.Message.toStdString();
    // The line for application/x-lzh-compressed is gone and application/x-lha stands instead. An
    // alias left behind would keep naming the editor for the same type.
    EXPECT_EQ(readFile(temp / "config/gnome-mimeapps.list"),
              "[Default Applications]\ntext/plain=viewer.desktop;\n"
              "application/x-lha=viewer.desktop;\n");
    // This list names neither type, so it is not touched, and even its value without a closing
    // semicolon stays the same.
    EXPECT_EQ(readFile(temp / "config/kde-mimeapps.list"),
              "[Default Applications]\nimage/png=x;\n");
    // The general list gets both defaults too, so the choice also holds under a desktop without a
    // list of its own.
    EXPECT_EQ(userList(), "[Default Applications]\ntext/plain=viewer.desktop;\n"
                          "application/x-lha=viewer.desktop;\n");
    EXPECT_EQ(ExtensionAssociation::CurrentDefault("lzh"), "viewer.desktop");
}

TEST_F(ExtensionAssociationTest, AnUnknownExtensionGetsATypeOfOurs) {
    // The test depends on the system's database not knowing this extension. An empty string is the
    // answer for an unknown one.
    ASSERT_EQ(ExtensionAssociation::MimeTypeOf("zqx9"), "");
    const auto result = ExtensionAssociation::Associate("zqx9", "viewer.desktop");
    ASSERT_TRUE(result.Done) << result.Message.toStdString();
    const std::string type = "application/x-kiri-ext-zqx9";
    // The new type's name ends in the extension, so one unknown extension does not share its
    // default with another.
    EXPECT_EQ(userList(), "[Default Applications]\n" + type + "=viewer.desktop;\n");
    // A default for application/octet-stream would also catch other files of unknown type.
    EXPECT_EQ(userList().find("octet-stream"), std::string::npos);
    EXPECT_TRUE(fs::exists(temp / "data/mime/packages/kiri-ext-zqx9.xml"));
    // update-mime-database built the user's database with our glob.
    EXPECT_NE(readFile(temp / "data/mime/globs2").find(type + ":*.zqx9"), std::string::npos);
    // The same process was told at the start that the type is unknown. It must now find it, so the
    // earlier answer may not be kept.
    EXPECT_EQ(ExtensionAssociation::MimeTypeOf("ZQX9"), QString::fromStdString(type));
    if (const auto xdg = xdgDefault(type)) {
        EXPECT_EQ(*xdg, "viewer.desktop");
    }

    // "(無題)" removes our default and our type.
    ASSERT_TRUE(ExtensionAssociation::Apply("zqx9", {}).Done);
    // The empty choice passed to Apply works like the untitled one. The key goes, while the group
    // header stays with nothing below it.
    EXPECT_EQ(userList(), "[Default Applications]\n");
    EXPECT_FALSE(fs::exists(temp / "data/mime/packages/kiri-ext-zqx9.xml"));
    EXPECT_EQ(ExtensionAssociation::MimeTypeOf("zqx9"), "");
}

TEST_F(ExtensionAssociationTest, UntitledRemovesTheUsersDefaultOnly) {
    // The system's list names another program for the same type. It is hidden by the user's list
    // until the user's line is gone.
    writeFile(temp / "etc/mimeapps.list", "[Default Applications]\ntext/plain=editor.desktop\n");
    writeFile(temp / "config/mimeapps.list",
              "[Default Applications]\ntext/plain=viewer.desktop;\nimage/png=viewer.desktop;\n");
    EXPECT_EQ(ExtensionAssociation::CurrentDefault("txt"), "viewer.desktop");
    // The text alone gives this choice, since the list of entries passed here is empty.
    const auto choice = ExtensionAssociation::Choose(QStringLiteral("(無題)"), {});
    EXPECT_EQ(choice.Kind, ProgramChoice::Kind::Untitled);
    ASSERT_TRUE(ExtensionAssociation::Apply("txt", choice).Done);
    // Only the line for text/plain is removed; the default for image/png stays.
    EXPECT_EQ(userList(), "[Default Applications]\nimage/png=viewer.desktop;\n");
    EXPECT_EQ(readFile(temp / "etc/mimeapps.list"),
              "[Default Applications]\ntext/plain=editor.desktop\n");
    // The answer goes from viewer.desktop to editor.desktop, so removing the user's default
    // uncovers the system's instead of leaving the type without a program.
    EXPECT_EQ(ExtensionAssociation::CurrentDefault("txt"), "editor.desktop");
}

TEST_F(ExtensionAssociationTest, TheProgramBoxTextIsReadAsAChoice) {
    // NoDisplay keeps this entry out of List, but typing its id must still select it.
    install("quiet.desktop", "Name=Quiet\nExec=q %f\nNoDisplay=true\n");
    const auto entries = app::InstalledApplications::List();
    // The file is not made executable. Choose only reads the text, and Apply is what refuses a
    // program that cannot be run.
    writeFile(temp / "bin/my tool", "#!/bin/sh\n");
    // The name before the bracket is enough to find an entry, whatever stands inside. The path of
    // an existing file stays one word despite its space, while "gedit --new" is split into two.
    // Empty text gives a command without words, which Apply refuses.
    const std::pair<QString, ProgramChoice> cases[] = {
        {QStringLiteral("ビュワー(viewer)"), {ProgramChoice::Kind::Entry, "viewer.desktop", {}}},
        {QStringLiteral("ビュワー(typed over)"),
         {ProgramChoice::Kind::Entry, "viewer.desktop", {}}},
        {QStringLiteral("editor.desktop"), {ProgramChoice::Kind::Entry, "editor.desktop", {}}},
        {QStringLiteral("quiet.desktop"), {ProgramChoice::Kind::Entry, "quiet.desktop", {}}},
        {Q(temp / "bin/my tool"), {ProgramChoice::Kind::Command, {}, {Q(temp / "bin/my tool")}}},
        {QStringLiteral("gedit --new"), {ProgramChoice::Kind::Command, {}, {"gedit", "--new"}}},
        {QStringLiteral(""), {ProgramChoice::Kind::Command, {}, {}}},
    };
    for (const auto& [text, expected] : cases) {
        const auto choice = ExtensionAssociation::Choose(text, entries);
        EXPECT_EQ(choice.Kind, expected.Kind) << text.toStdString();
        EXPECT_EQ(choice.DesktopId, expected.DesktopId) << text.toStdString();
        EXPECT_EQ(choice.Command, expected.Command) << text.toStdString();
    }
}

TEST_F(ExtensionAssociationTest, ABrowsedProgramGetsADesktopEntryOfOurs) {
    // The directory has a Japanese name and the file name a space. Only the file name goes into
    // the id, with the space turned into an underscore: my editor gives my_editor.
    const fs::path program = temp / "ツール/my editor";
    writeFile(program, "#!/bin/sh\n");
    // Without the executable bit Apply would refuse the program.
    chmod(program.c_str(), 0755);
    const auto choice = ExtensionAssociation::Choose(Q(program), {});
    ASSERT_TRUE(ExtensionAssociation::Apply("txt", choice).Done);
    const fs::path entry = temp / "data/applications/kiri-program-my_editor.desktop";
    ASSERT_TRUE(fs::exists(entry));
    EXPECT_EQ(userList(), "[Default Applications]\ntext/plain=kiri-program-my_editor.desktop;\n");
    const auto loaded = app::DesktopEntry::Load(Q(entry), "kiri-program-my_editor.desktop");
    ASSERT_TRUE(loaded);
    // Reading the entry back gives one word, so the quotes written into Exec kept the path
    // together at its space.
    EXPECT_EQ(loaded->Command, QStringList{Q(program)});
    EXPECT_EQ(loaded->Name, "my editor");
    if (findProgram("desktop-file-validate")) {
        const auto checked = runProcess({"desktop-file-validate", entry.string()});
        EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
    }
    // A Japanese name needs no quotes (xdg-mime reads no quoted Exec).
    const fs::path japanese = temp / "ツール/編集";
    writeFile(japanese, "#!/bin/sh\n");
    chmod(japanese.c_str(), 0755);
    ASSERT_TRUE(
        ExtensionAssociation::Apply("md", {ProgramChoice::Kind::Command, {}, {Q(japanese)}}).Done);
    // The two characters of the file name become two underscores in the id, while Exec holds the
    // path unchanged and unquoted.
    EXPECT_NE(readFile(temp / "data/applications/kiri-program-__.desktop")
                  .find("\nExec=" + japanese.string() + " %f\n"),
              std::string::npos);
    if (const auto xdg = xdgDefault("text/markdown")) {
        EXPECT_EQ(*xdg, "kiri-program-__.desktop");
    }
    // The same program again: the same entry. Another of the same name: a new one.
    ASSERT_TRUE(ExtensionAssociation::Apply("log", choice).Done);
    // The same file name in another directory leads to the id already taken by the first program,
    // so this one gets the suffix -2.
    const fs::path other = temp / "other/my editor";
    writeFile(other, "#!/bin/sh\n");
    chmod(other.c_str(), 0755);
    ASSERT_TRUE(
        ExtensionAssociation::Apply("html", {ProgramChoice::Kind::Command, {}, {Q(other)}}).Done);
    // log was applied with the same choice as txt and shares its entry, so an entry is reused when
    // its program is the same.
    EXPECT_EQ(ExtensionAssociation::CurrentDefault("log"), "kiri-program-my_editor.desktop");
    EXPECT_EQ(ExtensionAssociation::CurrentDefault("html"), "kiri-program-my_editor-2.desktop");
}

TEST_F(ExtensionAssociationTest, RefusalsChangeNothing) {
    install("hidden.desktop", "Name=Hidden\nExec=h %f\nHidden=true\n");
    writeFile(temp / "plain.txt", "not a program");
    const ProgramChoice viewer{ProgramChoice::Kind::Entry, "viewer.desktop", {}};
    // Each case pairs a piece of the expected message with the extension and choice that cause it:
    // first an empty extension, then ones with a slash, a space or a star, then entries that are
    // missing or hidden, and last commands that are not found, not executable or empty.
    const std::pair<const char*, std::pair<QString, ProgramChoice>> cases[] = {
        {"拡張子を入力してください", {"", viewer}},
        {"使えない文字", {"a/b", viewer}},
        {"使えない文字", {"a b", viewer}},
        {"使えない文字", {"*", viewer}},
        {"インストールされていません", {"txt", {ProgramChoice::Kind::Entry, "none.desktop", {}}}},
        {"使えません", {"txt", {ProgramChoice::Kind::Entry, "hidden.desktop", {}}}},
        {"見つかりません", {"txt", {ProgramChoice::Kind::Command, {}, {"no-such-program-xyz"}}}},
        {"実行できる", {"txt", {ProgramChoice::Kind::Command, {}, {Q(temp / "plain.txt")}}}},
        {"プログラムを指定", {"txt", {ProgramChoice::Kind::Command, {}, {}}}},
    };
    for (const auto& [message, input] : cases) {
        const auto result = ExtensionAssociation::Apply(input.first, input.second);
        EXPECT_FALSE(result.Done) << message;
        EXPECT_TRUE(result.Message.contains(QString::fromUtf8(message)))
            << result.Message.toStdString();
    }
    // The fixture creates neither directory, so their absence shows that each case was refused
    // before anything was written.
    EXPECT_FALSE(fs::exists(temp / "config"));
    EXPECT_FALSE(fs::exists(temp / "data/mime"));
    // A user file that cannot be read is reported and left as it is.
    fs::create_directories(temp / "config/mimeapps.list");
    // A directory stands where the list should be, so reading it as a file fails whatever rights
    // the user running the test has.
    const auto unreadable = ExtensionAssociation::Associate("txt", "viewer.desktop");
    EXPECT_FALSE(unreadable.Done);
    EXPECT_TRUE(unreadable.Message.contains("mimeapps.list"));
    // The list was not replaced by a fresh one, which would have lost whatever could not be read.
    EXPECT_TRUE(fs::is_directory(temp / "config/mimeapps.list"));
}

} // namespace
} // namespace kiri::test
