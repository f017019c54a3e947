// The association dialog as a window: what it lists and shows for an
// extension, OK writing the choice, the refusal of an empty extension, help.

#include "dialogs/CAssociateDlg.h"

#include "dialogs/HelpWindow.h"
#include "support/Files.h"
#include "support/QtTestEnvironment.h"
#include "support/TempDir.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace kiri::test {
namespace {

namespace fs = std::filesystem;
using dialogs::CAssociateDlg;

// Registered while statics are initialised, so it is in place before the tests run. GoogleTest
// takes ownership of the environment, and the variable exists only to have the call made.
const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Each test gets its own fixture and with it a fresh configuration tree. The environment has to be
// set before a dialog is built, which the constructor ensures; temp is already alive there because
// members are built before the constructor body runs.
class CAssociateDlgTest : public ::testing::Test {
protected:
    CAssociateDlgTest() {
        // All four variables point below temp, so the lookup sees none of the user's own
        // associations and OK writes its choice there too.
        qputenv("XDG_CONFIG_HOME", Q(temp / "config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", Q(temp / "etc").toUtf8());
        qputenv("XDG_DATA_HOME", Q(temp / "data").toUtf8());
        fs::create_directories(temp / "share/applications");
        fs::create_directories(temp / "sysmime");
        // Only the MIME database is linked in, which is what connects "txt" with text/plain. The
        // system's applications folder stays out, so the program list holds just the two entries
        // written below.
        fs::create_directory_symlink("/usr/share/mime", temp / "sysmime/mime");
        qputenv("XDG_DATA_DIRS", (Q(temp / "share") + ":" + Q(temp / "sysmime")).toUtf8());
        // The Japanese name is the one shown, together with the command without its field code:
        // "ビュワー(viewer)". The second entry has no Name[ja] and appears as "Editor(ed)".
        writeFile(temp / "data/applications/viewer.desktop",
                  "[Desktop Entry]\nType=Application\nName[ja]=ビュワー\nName=Viewer\n"
                  "Exec=viewer %F\n");
        writeFile(temp / "data/applications/editor.desktop",
                  "[Desktop Entry]\nType=Application\nName=Editor\nExec=ed %f\n");
        writeFile(temp / "config/mimeapps.list",
                  "[Default Applications]\ntext/plain=viewer.desktop\n");
    }
    // The variables are process-wide and would otherwise still name a deleted directory after this
    // test. Closing the help window keeps one test's window out of the next test's check of
    // existing().
    ~CAssociateDlgTest() override {
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            qunsetenv(name);
        }
        dialogs::HelpWindow::closeHelp();
    }
    QString programText(const CAssociateDlg& dialog) {
        return dialog.findChild<QLineEdit*>("IDC_PROGRAM")->text();
    }

    TempDir temp;
};

TEST_F(CAssociateDlgTest, TheProgramBoxFollowsTheExtension) {
    CAssociateDlg dialog(QStringLiteral("TXT"), Q(temp / "KIRI.INI"));
    EXPECT_EQ(dialog.windowTitle(), "関連付けプログラム指定");
    // The order matters beyond this test: OkWritesThePickedEntry clicks row 1 and relies on it
    // being the editor.
    EXPECT_EQ(dialog.items(), (QStringList{"(無題)", "Editor(ed)", "ビュワー(viewer)"}));
    EXPECT_EQ(programText(dialog), "ビュワー(viewer)");
    auto* extension = dialog.findChild<QLineEdit*>("IDC_EXTENSION");
    EXPECT_EQ(extension->text(), "TXT");
    extension->clear();
    QTest::keyClicks(extension, ".zz");
    EXPECT_EQ(programText(dialog), "(無題)");
    // Two backspaces turn ".zz" into ".", so the typing that follows gives ".txt". A leading dot
    // is thus accepted, just as the upper-case "TXT" was at the start.
    QTest::keyClick(extension, Qt::Key_Backspace);
    QTest::keyClick(extension, Qt::Key_Backspace);
    QTest::keyClicks(extension, "txt");
    EXPECT_EQ(programText(dialog), "ビュワー(viewer)");
}

TEST_F(CAssociateDlgTest, OkWritesThePickedEntry) {
    CAssociateDlg dialog(QStringLiteral("txt"), Q(temp / "KIRI.INI"));
    dialog.show();
    auto* list = dialog.findChild<QListWidget*>("IDC_PROGRAMLIST");
    // visualItemRect answers in viewport coordinates, so the click goes to the viewport and not to
    // the list. The dialog is shown first so that the rows have been laid out.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(programText(dialog), "Editor(ed)");
    dialog.findChild<QPushButton*>("IDC_COMMAND3D2")->click();
    EXPECT_EQ(dialog.result(), 1);
    // The old default is replaced, not joined by a second one, and the new value is written with a
    // closing ";".
    EXPECT_EQ(readFile(temp / "config/mimeapps.list"),
              "[Default Applications]\ntext/plain=editor.desktop;\n");
}

TEST_F(CAssociateDlgTest, AnEmptyExtensionIsRefusedWithAMessage) {
    CAssociateDlg dialog(QString(), Q(temp / "KIRI.INI"));
    dialog.show();
    EXPECT_EQ(programText(dialog), "(無題)");
    QString told;
    // This must be set up before the click: the message box runs its own event loop inside
    // click(), which does not return until the box has been answered.
    answerNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        told = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    dialog.findChild<QPushButton*>("IDC_COMMAND3D2")->click();
    EXPECT_EQ(told, "拡張子を入力してください。");
    // Refusal leaves the dialog open for another try and the file exactly as the fixture wrote it.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(readFile(temp / "config/mimeapps.list"),
              "[Default Applications]\ntext/plain=viewer.desktop\n");
}

TEST_F(CAssociateDlgTest, HelpButtonAndF1OpenTheAssociationTopic) {
    CAssociateDlg dialog(QStringLiteral("txt"), Q(temp / "KIRI.INI"));
    dialog.show();
    dialog.findChild<QPushButton*>("IDC_COMMAND3D1")->click();
    ASSERT_NE(dialogs::HelpWindow::existing(), nullptr);
    EXPECT_EQ(dialogs::HelpWindow::existing()->source(), dialogs::HelpWindow::topicUrl(17000));
    dialogs::HelpWindow::closeHelp();
    // Carries out pending deferred deletions at once, so that the window found after F1 is a new
    // one and not the first one waiting to be deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dialog.activateWindow();
    // A window that is not active may have no focus widget, and the F1 key below is sent to that
    // widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(dialog.focusWidget(), Qt::Key_F1);
    ASSERT_NE(dialogs::HelpWindow::existing(), nullptr);
    EXPECT_EQ(dialogs::HelpWindow::existing()->source(), dialogs::HelpWindow::topicUrl(17000));
}

TEST_F(CAssociateDlgTest, TheCommandTakesTheTextAfterTheFirstDot) {
    // Everything behind the first dot counts, so "a.tar.gz" gives "tar.gz" and not "gz"; a name
    // without a dot gives an empty extension.
    const std::pair<const char*, const char*> cases[] = {
        {"readme.txt", "txt"}, {"a.tar.gz", "tar.gz"}, {"README", ""}, {"", ""}};
    for (const auto& [name, extension] : cases) {
        EXPECT_EQ(CAssociateDlg::ExtensionOfName(name), extension) << name;
    }
}

} // namespace
} // namespace kiri::test
