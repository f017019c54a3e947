// The file selection dialog as a window: its modes, multiple selection, a
// typed pattern, the save-as question and the history menu.

#include "dialogs/COpenFileDlg.h"

#include "app/ProfileFile.h"
#include "dialogs/CDirListBox.h"
#include "support/QtTestEnvironment.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using kiri::dialogs::COpenFileDlg;

namespace {

// Drives the file dialog through its widgets, found by object name, and checks what it shows, what
// it returns and what it stores. The fixture builds a small directory tree and a profile path in a
// temporary directory, and passes the dialog a scripted object that answers its questions without
// opening a box. Tests set edit text or list rows, click IDOK or press keys, then read the result,
// the selected paths and the current directory. The Qt environment is registered during static
// initialisation, because googletest must know it before the tests run; googletest owns and
// deletes it.
const auto* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

// Answers come from fields set in advance, and the counters let a test prove that a question was
// asked, or was not. With overwrite left false, an existing name is refused.
struct ScriptedQuestions : kiri::dialogs::FileDialogQuestions {
    bool overwrite = false;
    int overwriteAsked = 0;
    int volumeAsked = 0;
    QString lastText;
    bool confirmOverwrite(QWidget*, const QString& text) override {
        ++overwriteAsked;
        lastText = text;
        return overwrite;
    }
    // Answers no each time, so a missing directory is given up after one question.
    bool retryVolume(QWidget*, const QString&) override {
        ++volumeAsked;
        return false;
    }
};

class COpenFileDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each entry has a purpose: the space in "c d.lzh" tests the quoting, notes.txt must be
        // hidden by *.lzh, and the trailing slash makes "sub/" a directory.
        kiri::test::makeTree(
            temp / "dir",
            {{"a.lzh", "1"}, {"b.lzh", "2"}, {"c d.lzh", "3"}, {"notes.txt", "4"}, {"sub/", ""}});
    }
    QString dir() const { return QString::fromStdString((temp / "dir").string()); }
    // No file exists at this path until a test or the dialog writes one, so most dialogs here
    // start without stored history.
    QString ini() const { return QString::fromStdString((temp / "KIRI.INI").string()); }

    kiri::test::TempDir temp;
    // Dialogs receive a pointer to this member. They are locals of the test bodies, so they are
    // destroyed before the fixture and its answers.
    ScriptedQuestions questions;
};

TEST_F(COpenFileDlgTest, ModesSetCaptionTypesAndControls) {
    // One row per mode. In modes 0 to 2 the edit box starts with a pattern; in mode 3 it starts
    // with the bare extension and the file list is disabled, since a name is to be typed.
    struct Case {
        int mode;
        const char* caption;
        int types;
        const char* edit;
        bool xOption;
        bool fileList;
    };
    const Case cases[] = {{0, "LZHファイルを開く", 4, "*.lzh", false, true},
                          {1, "圧縮するファイルの選択", 3, "*.*", true, true},
                          {2, "実行ファイル名の指定", 2, "*.exe", false, true},
                          {3, "名前を付けて保存", 2, ".lzh", false, false}};
    for (const auto& c : cases) {
        COpenFileDlg dialog(c.mode, dir(), ini(), nullptr, &questions);
        EXPECT_EQ(dialog.windowTitle(), c.caption);
        EXPECT_EQ(dialog.findChild<QComboBox*>("IDC_FILETYPE")->count(), c.types);
        EXPECT_EQ(dialog.findChild<QLineEdit*>("IDC_FILENAME")->text(), c.edit);
        EXPECT_EQ(dialog.findChild<QCheckBox*>("IDC_CHECK3D1")->isEnabled(), c.xOption);
        EXPECT_EQ(dialog.findChild<QListWidget*>("IDC_FILELIST")->isEnabled(), c.fileList);
        EXPECT_FALSE(dialog.findChild<QPushButton*>("IDC_COMMAND3D2")->isVisible());
    }
}

TEST_F(COpenFileDlgTest, SelectingFilesFillsTheEditBoxAndOkReturnsThem) {
    COpenFileDlg dialog(0, dir(), ini(), nullptr, &questions);
    auto* files = dialog.findChild<QListWidget*>("IDC_FILELIST");
    // Three of the five entries match *.lzh. The check is fatal because item(row) returns null for
    // a row that does not exist.
    ASSERT_EQ(files->count(), 3);
    for (int row = 0; row < 3; ++row) {
        files->item(row)->setSelected(true);
    }
    const QString text = dialog.findChild<QLineEdit*>("IDC_FILENAME")->text();
    // Every path is quoted, and a space follows each one, the last included. The quotes keep "c
    // d.lzh" in one piece when OK splits the text again.
    EXPECT_EQ(text, "\"" + dir() + "/a.lzh\" \"" + dir() + "/b.lzh\" \"" + dir() + "/c d.lzh\" ");
    dialog.findChild<QPushButton*>("IDOK")->click();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(dialog.selectedPaths(),
              (QStringList{dir() + "/a.lzh", dir() + "/b.lzh", dir() + "/c d.lzh"}));
    EXPECT_EQ(dialog.currentDir(), dir());
    // Accepting also records the directory as the newest history entry. The profile did not exist
    // before, so the value can only come from the dialog.
    EXPECT_EQ(kiri::app::ReadProfileString(ini(), "OpenDirList", "Dir1"), dir());
}

TEST_F(COpenFileDlgTest, TypedPatternFiltersAndKeepsTheDialogOpen) {
    COpenFileDlg dialog(0, dir(), ini(), nullptr, &questions);
    // isVisible() is what tells an open dialog from a closed one here, so the dialog has to be
    // shown first.
    dialog.show();
    dialog.findChild<QLineEdit*>("IDC_FILENAME")->setText("*.txt");
    dialog.findChild<QPushButton*>("IDOK")->click();
    EXPECT_TRUE(dialog.isVisible());
    auto* files = dialog.findChild<QListWidget*>("IDC_FILELIST");
    ASSERT_EQ(files->count(), 1);
    EXPECT_EQ(files->item(0)->text(), "notes.txt");
    EXPECT_EQ(dialog.state().filePattern(), "*.txt");
}

TEST_F(COpenFileDlgTest, SaveAsAsksBeforeNamingAnExistingFile) {
    COpenFileDlg dialog(3, dir(), ini(), nullptr, &questions);
    dialog.show();
    auto* edit = dialog.findChild<QLineEdit*>("IDC_FILENAME");
    edit->setText("a.lzh");
    dialog.findChild<QPushButton*>("IDOK")->click();
    EXPECT_EQ(questions.overwriteAsked, 1);
    // Just the fixed ending is compared; the text before it is left open.
    EXPECT_TRUE(questions.lastText.endsWith("\n同名ファイルがあります。\n上書きしますか？"));
    EXPECT_TRUE(dialog.isVisible());
    // The same name is confirmed on the second click: the count goes from 1 to 2 and the dialog
    // closes. It must still be 2 after the new name below.
    questions.overwrite = true;
    dialog.findChild<QPushButton*>("IDOK")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.selectedPaths(), QStringList{dir() + "/a.lzh"});

    // A new name is taken without a question.
    COpenFileDlg second(3, dir(), ini(), nullptr, &questions);
    second.findChild<QLineEdit*>("IDC_FILENAME")->setText("new.lzh");
    second.findChild<QPushButton*>("IDOK")->click();
    EXPECT_EQ(questions.overwriteAsked, 2);
    EXPECT_EQ(second.selectedPaths(), QStringList{dir() + "/new.lzh"});
}

TEST_F(COpenFileDlgTest, DirectoryListOpensDirectoriesAndHistoryMenuMoves) {
    // Written before the dialog is built, because the menu is read straight after construction.
    // Dir2 does not exist but is still listed.
    kiri::test::writeFile(temp / "KIRI.INI",
                          "[OpenDirList]\nDir1=" + (temp / "dir" / "sub").string() +
                              "\nDir2=/no/such/dir\nDir3=\nDir4=/never\n");
    COpenFileDlg dialog(0, dir(), ini(), nullptr, &questions);
    QStringList entries;
    for (QAction* action : dialog.windowMenu()->actions()) {
        if (!action->isSeparator()) {
            entries << action->text();
        }
    }
    // Dir4 follows an empty Dir3 and is left out.
    EXPECT_EQ(entries, (QStringList{"&1 " + dir() + "/sub", "&2 /no/such/dir"}));

    auto* dirs = dialog.findChild<kiri::dialogs::CDirListBox*>("IDC_DIRLIST");
    // The depth is also the row of the current directory, with its subdirectories after it. If dir
    // is row 3, sub is row 4; once sub is opened the depth is 4 and row 3 leads back to dir.
    const int current = dirs->currentDirDepth();
    ASSERT_EQ(dirs->item(current + 1)->text(), "sub");
    EXPECT_EQ(dirs->pictureOf(current), 141);
    EXPECT_EQ(dirs->pictureOf(current + 1), 139);
    // Row 0 has the picture of an ancestor, 140, unless it is itself the current directory.
    EXPECT_EQ(dirs->pictureOf(0), current == 0 ? 141 : 140);
    dialog.openDirectory(current + 1);
    EXPECT_EQ(dialog.currentDir(), dir() + "/sub");
    EXPECT_EQ(dialog.findChild<QListWidget*>("IDC_FILELIST")->count(), 0);

    // The index counts from 0, so 1 means Dir2.
    dialog.chooseHistory(1); // missing: the question, then nothing changes
    EXPECT_EQ(questions.volumeAsked, 1);
    EXPECT_EQ(dialog.currentDir(), dir() + "/sub");
    // Goes back up to dir first; otherwise the last check would pass even if the history choice
    // did nothing.
    dialog.openDirectory(current);
    dialog.chooseHistory(0);
    EXPECT_EQ(dialog.currentDir(), dir() + "/sub");
}

TEST_F(COpenFileDlgTest, KeyboardOnTheListsAndTheDateOrderBox) {
    COpenFileDlg dialog(0, dir(), ini(), nullptr, &questions);
    dialog.show();
    dialog.activateWindow();
    // Key presses and focus changes depend on the window being active, so the test stops here if
    // it never becomes so.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* dirs = dialog.findChild<kiri::dialogs::CDirListBox*>("IDC_DIRLIST");
    auto* edit = dialog.findChild<QLineEdit*>("IDC_FILENAME");

    // Enter in the edit box does nothing.
    edit->setFocus();
    // Names an existing file, which OK would accept; the dialog staying open therefore shows that
    // Enter did not act as OK.
    edit->setText("a.lzh");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());

    // Tabbing into the directory list selects the current directory's item;
    // Enter there opens the chosen one, and OK does nothing meanwhile.
    dirs->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(dirs->currentRow(), dirs->currentDirDepth());
    dirs->setCurrentRow(dirs->currentDirDepth() + 1);
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(dirs, Qt::Key_Return);
    EXPECT_EQ(dialog.currentDir(), dir() + "/sub");
    edit->setFocus();
    // Leaving the directory list clears its current row, so no directory stays chosen for a later
    // OK.
    EXPECT_EQ(dirs->currentRow(), -1);

    // The date order box refills the list and puts the pattern back.
    dialog.openDirectory(dirs->currentDirDepth() - 1);
    ASSERT_EQ(dialog.currentDir(), dir());
    kiri::test::writeFile(temp / "dir" / "z.lzh", "newest");
    // The older files are set back an hour, so z.lzh is the newest even where file times are
    // coarse.
    for (const char* old : {"a.lzh", "b.lzh", "c d.lzh"}) {
        std::filesystem::last_write_time(temp / "dir" / old,
                                         std::filesystem::file_time_type::clock::now() -
                                             std::chrono::hours(1));
    }
    dialog.findChild<QCheckBox*>("IDC_CHECKNEW")->click();
    EXPECT_TRUE(dialog.dateOrder());
    auto* files = dialog.findChild<QListWidget*>("IDC_FILELIST");
    // z.lzh was created after the directory was opened, so a count of 4 shows that the directory
    // was read again, not just sorted.
    ASSERT_EQ(files->count(), 4);
    EXPECT_EQ(files->item(0)->text(), "z.lzh");
    EXPECT_EQ(edit->text(), "*.lzh");
}

} // namespace
