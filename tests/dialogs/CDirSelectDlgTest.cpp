// The directory dialog as a window: typed paths and the offer to create a
// missing directory, the make-directory button, browsing, the history menu
// and the template places.

#include "dialogs/CDirSelectDlg.h"

#include "app/ProfileFile.h"
#include "dialogs/CDirListBox.h"
#include "dialogs/CMakeDirDlg.h"
#include "dialogs/DirSelectState.h"
#include "dialogs/HelpWindow.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "widgets/DialogUnits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using kiri::dialogs::CDirSelectDlg;
using kiri::dialogs::DirSelectState;
namespace fs = std::filesystem;

namespace {

// QApplication keeps references to argc and argv, so both are static and outlive it. The first
// call creates the object, later calls return the same one, and it is never deleted, which avoids
// tearing it down among other statics at exit.
QApplication& App() {
    static int argc = 1;
    static char name[] = "CDirSelectDlgTest";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// Scripted answers; every message is recorded as "title|text".
struct ScriptedQuestions : kiri::dialogs::DirSelectQuestions {
    void Tell(QWidget*, QMessageBox::Icon, const QString& title, const QString& text,
              bool) override {
        told.push_back(title + "|" + text);
    }
    bool AskYesNo(QWidget*, const QString& title, const QString& text) override {
        asked.push_back(title + "|" + text);
        return yes;
    }
    // A fixed refusal, so a volume that cannot be read can never keep a test in a retry loop.
    bool RetryVolume(QWidget*, const QString&) override { return false; }
    // Takes the answers in order. The queue must hold one for each time the dialog asks, since
    // front() on an empty deque is undefined.
    std::optional<QString> AskDirectoryName(QWidget*) override {
        std::optional<QString> next = names.front();
        names.pop_front();
        return next;
    }
    bool yes = true;
    // An empty optional plays the part of a cancelled name dialog.
    std::deque<std::optional<QString>> names;
    std::vector<QString> told;
    std::vector<QString> asked;
};

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The dialogs hold a pointer to questions, so they must not outlive the fixture; dialogs local to
// a test body are gone before its members are destroyed.
class CDirSelectDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Widgets cannot be created without an application object, so this comes before anything a
        // test does.
        App();
        // A name ending in "/" makes a directory. "file.txt" is there to be left out of the list
        // and to be refused as a typed path.
        kiri::test::makeTree(temp / "Root",
                             {{"Alpha/", ""}, {"beta/Deep/", ""}, {"file.txt", "x"}});
    }
    QString root() const { return Q(temp / "Root"); }
    QString ini() const { return Q(temp / "KIRI.INI"); }

    // Shows the dialog and waits until it is active, because the focus checks and key presses in
    // the tests depend on that. The wait is only an EXPECT: the function returns a value, and a
    // fatal assertion can be used only in functions returning void.
    std::unique_ptr<CDirSelectDlg> Open(int mode = 1) {
        auto dialog = std::make_unique<CDirSelectDlg>(mode, root(), ini(), nullptr, &questions);
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }
    static QLineEdit* Edit(CDirSelectDlg& dialog) {
        return dialog.findChild<QLineEdit*>(QStringLiteral("IDC_DIRPATH"));
    }
    static QPushButton* Button(CDirSelectDlg& dialog, const char* name) {
        return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Types `text` into the path box and presses Enter there.
    static void Type(CDirSelectDlg& dialog, const QString& text) {
        Edit(dialog)->setFocus();
        Edit(dialog)->setText(text);
        QTest::keyClick(Edit(dialog), Qt::Key_Return);
    }
    // Copies the texts in row order, so an index found in the result is also the row in the list.
    // It is out of date as soon as the dialog moves to another directory.
    static QStringList ListItems(CDirSelectDlg& dialog) {
        auto* list = dialog.findChild<kiri::dialogs::CDirListBox*>(QStringLiteral("IDC_DIRLIST"));
        QStringList items;
        for (int i = 0; i < list->count(); ++i) {
            items << list->item(i)->text();
        }
        return items;
    }

    kiri::test::TempDir temp;
    ScriptedQuestions questions;
};

} // namespace

TEST_F(CDirSelectDlgTest, StartsInTheGivenDirectoryWithTheModesCaption) {
    CDirSelectDlg extract(1, root(), ini(), nullptr, &questions);
    EXPECT_EQ(extract.windowTitle(), QStringLiteral("解凍ディレクトリ"));
    EXPECT_EQ(extract.CurrentDir, root());
    EXPECT_EQ(Edit(extract)->text(), root());
    // The rows in front are the directories above Root, whose number depends on where the
    // temporary directory lies, so only the last three can be compared. "file.txt" is not among
    // them.
    EXPECT_EQ(ListItems(extract).mid(ListItems(extract).size() - 3),
              (QStringList{"Root", "Alpha", "beta"}));
    CDirSelectDlg choose(2, Q(temp / "missing"), ini(), nullptr, &questions);
    EXPECT_EQ(choose.windowTitle(), QStringLiteral("ディレクトリの選択"));
    // An unusable start falls back to the current directory without a word.
    EXPECT_EQ(choose.CurrentDir, QDir::currentPath());
    EXPECT_TRUE(questions.told.empty());
}

TEST_F(CDirSelectDlgTest, TypedPathsMoveOrEndTheDialog) {
    auto dialog = Open();
    // Relative to the current directory; a trailing "/" and case are kept apart.
    Type(*dialog, QStringLiteral("beta/Deep/"));
    // "beta/Deep/" is taken from the current Root, and the slash at its end is dropped, in the
    // path box as well. Focus then goes to OK, so another Enter would accept the new place.
    EXPECT_EQ(dialog->CurrentDir, root() + "/beta/Deep");
    EXPECT_EQ(Edit(*dialog)->text(), dialog->CurrentDir);
    EXPECT_EQ(dialog->focusWidget(), Button(*dialog, "IDCOK"));
    EXPECT_TRUE(dialog->isVisible());
    Type(*dialog, root() + "/Alpha");
    EXPECT_EQ(dialog->CurrentDir, root() + "/Alpha");
    // A file is not a directory: a message, and the directory stays.
    Type(*dialog, root() + "/file.txt");
    EXPECT_EQ(dialog->CurrentDir, root() + "/Alpha");
    // Just one message so far, so the two moves above went through silently. Focus stays in the
    // path box for a correction.
    ASSERT_EQ(questions.told.size(), 1u);
    EXPECT_TRUE(questions.told[0].startsWith(QStringLiteral("ｷﾘｺ|'")));
    EXPECT_EQ(dialog->focusWidget(), Edit(*dialog));
    // The current directory typed again is OK.
    Type(*dialog, root() + "/Alpha/");
    // Apart from its closing slash the text names the directory the dialog is already in, so Enter
    // has nowhere to move and counts as OK.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), 1);
    EXPECT_EQ(dialog->CurrentDir, root() + "/Alpha");
    EXPECT_TRUE(questions.asked.empty());
}

TEST_F(CDirSelectDlgTest, AMissingDirectoryIsOfferedForCreation) {
    auto dialog = Open();
    const QString fresh = root() + "/Neu";
    const QString offer = QStringLiteral("ｷﾘｺ|ｻﾌﾞﾃﾞｨﾚｸﾄﾘ '") + fresh +
                          QStringLiteral("' は存在しません。\n作成しますか？");
    // Refusing must undo the typed text too: the path box returns to Root, and nothing is created
    // on disk.
    questions.yes = false;
    Type(*dialog, fresh);
    EXPECT_EQ(questions.asked, std::vector<QString>{offer});
    EXPECT_EQ(dialog->CurrentDir, root());
    EXPECT_EQ(Edit(*dialog)->text(), root());
    EXPECT_FALSE(fs::exists(temp / "Root" / "Neu"));

    questions.yes = true;
    Type(*dialog, fresh);
    EXPECT_TRUE(fs::is_directory(temp / "Root" / "Neu"));
    EXPECT_EQ(dialog->CurrentDir, fresh);

    // Two levels whose parent is missing: offered, then it cannot be made.
    Type(*dialog, root() + "/x/y");
    // The list of questions keeps growing through the test: one for the refusal, one for the
    // acceptance and one for "x/y". That the last was asked shows that the missing parent is
    // noticed only when creation fails.
    EXPECT_EQ(questions.asked.size(), 3u);
    EXPECT_EQ(questions.told,
              std::vector<QString>{QStringLiteral("ｷﾘｺ|ｻﾌﾞﾃﾞｨﾚｸﾄﾘを作成できません")});
    EXPECT_EQ(dialog->CurrentDir, fresh);
    // "x" must not be left behind either, as the dialog creates a single level and does not build
    // the path up to it.
    EXPECT_FALSE(fs::exists(temp / "Root" / "x"));
}

TEST_F(CDirSelectDlgTest, LeavingThePathBoxAppliesIt) {
    auto dialog = Open();
    Edit(*dialog)->setFocus();
    Edit(*dialog)->setText(root() + "/beta");
    // Tab applies the text as Enter does, and focus lands on OK.
    QTest::keyClick(Edit(*dialog), Qt::Key_Tab);
    EXPECT_EQ(dialog->CurrentDir, root() + "/beta");
    EXPECT_EQ(dialog->focusWidget(), Button(*dialog, "IDCOK"));
    EXPECT_TRUE(dialog->isVisible());
    // The same directory written another way is not an OK when leaving.
    Edit(*dialog)->setFocus();
    Edit(*dialog)->setText(root() + "/beta/");
    QTest::keyClick(Edit(*dialog), Qt::Key_Tab);
    // The contrast is with Enter in TypedPathsMoveOrEndTheDialog, where the same kind of text
    // closes the dialog. Merely leaving the box must not, or a user tabbing through would end it
    // by accident; the text is only tidied.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Edit(*dialog)->text(), root() + "/beta");
}

TEST_F(CDirSelectDlgTest, MakeDirectoryCreatesOneLevelAndMovesThere) {
    auto dialog = Open();
    // One answer for each of the three presses below: cancel, a name that exists already, and a
    // new one with a blank and non-ASCII characters.
    questions.names = {std::nullopt, QStringLiteral("Alpha"),
                       QStringLiteral("新しい ディレクトリ-2024")};
    QPushButton* make = Button(*dialog, "IDC_MKDIR");
    QTest::mouseClick(make, Qt::LeftButton); // cancelled
    EXPECT_TRUE(questions.told.empty());
    QTest::mouseClick(make, Qt::LeftButton); // taken
    EXPECT_EQ(questions.told, std::vector<QString>{
                                  QStringLiteral("ディレクトリ作成|ディレクトリを作成できません")});
    EXPECT_EQ(dialog->CurrentDir, root());
    make->setFocus();
    QTest::keyClick(make, Qt::Key_Return); // Enter presses the focused button
    EXPECT_EQ(dialog->CurrentDir, root() + QStringLiteral("/新しい ディレクトリ-2024"));
    EXPECT_TRUE(fs::is_directory(fs::path(dialog->CurrentDir.toStdString())));
    EXPECT_EQ(dialog->focusWidget(), Button(*dialog, "IDCOK"));
}

TEST_F(CDirSelectDlgTest, OkReturnsTheBrowsedDirectoryAndTheXOption) {
    auto dialog = std::make_unique<CDirSelectDlg>(1, root(), ini(), nullptr, &questions);
    // Set before show() so that the check box can start from it; the value after OK is checked at
    // the end.
    dialog->XOption = 1;
    dialog->show();
    auto* x = dialog->findChild<QCheckBox*>(QStringLiteral("IDC_CHECK3D1"));
    EXPECT_TRUE(x->isChecked());
    auto* list = dialog->findChild<kiri::dialogs::CDirListBox*>(QStringLiteral("IDC_DIRLIST"));
    // Rows are looked up by text because the number of directories above Root varies.
    const int beta = int(ListItems(*dialog).indexOf("beta"));
    dialog->OpenDirectory(beta);
    // Enter in the list opens its selected item.
    list->setFocus();
    // The list has to be read again here: "Deep" appears only once "beta" has been opened.
    list->setCurrentRow(int(ListItems(*dialog).indexOf("Deep")));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(dialog->CurrentDir, root() + "/beta/Deep");
    x->setChecked(false);
    // Enter on the check box does nothing.
    x->setFocus();
    QTest::keyClick(x, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(Button(*dialog, "IDCOK"), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), 1);
    EXPECT_EQ(dialog->CurrentDir, root() + "/beta/Deep");
    // The box was cleared above, so accepting has to turn the 1 set at the start into 0.
    EXPECT_EQ(dialog->XOption, 0);

    auto again = Open();
    QTest::keyClick(Edit(*again), Qt::Key_Escape);
    EXPECT_EQ(again->result(), 0);
}

TEST_F(CDirSelectDlgTest, HistoryIsNewestFirstWithoutDuplicatesInTheWindowMenu) {
    kiri::test::makeTree(temp / "Root", {{"c/", ""}, {"d/", ""}, {"e/", ""}});
    // Each accepted directory goes first unless it is there already.
    for (const char* name : {"Alpha", "beta", "c", "beta", "d", "e"}) {
        CDirSelectDlg dialog(1, root() + "/" + name, ini(), nullptr, &questions);
        // Accepting works without showing the dialog. Each round uses a new dialog, so the history
        // can only pass from one to the next through the INI file.
        dialog.accept();
    }
    // After "c" the list is c, beta, Alpha. The second "beta" is already in it and changes
    // nothing, not even its place. "d" makes four, and "e" pushes out Alpha, which leaves e, d, c,
    // beta.
    const QStringList expected = {root() + "/e", root() + "/d", root() + "/c", root() + "/beta"};
    EXPECT_EQ(DirSelectState::readHistory(ini()), expected);
    EXPECT_EQ(kiri::app::ReadProfileString(ini(), "UnpackDirList", "Dir1"), root() + "/e");

    auto dialog = Open();
    QList<QAction*> actions;
    for (QAction* action : dialog->windowMenu()->actions()) {
        if (!action->isSeparator()) {
            actions << action;
        }
    }
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "&1 " + root() + "/e");
    // The number in the action's data counts from zero, while the one in its text counts from one:
    // the fourth entry carries FirstHistoryCommand + 3.
    EXPECT_EQ(actions[3]->data().toInt(), CDirSelectDlg::FirstHistoryCommand + 3);
    actions[1]->trigger();
    EXPECT_EQ(dialog->CurrentDir, root() + "/d");
    EXPECT_EQ(Edit(*dialog)->text(), root() + "/d");
    // A history directory removed since is offered for creation.
    fs::remove(temp / "Root" / "c");
    questions.yes = false;
    // actions[2] is "c", which has just been deleted. The pick leads to the same offer as a typed
    // path, and with the answer no the dialog stays in "d".
    actions[2]->trigger();
    EXPECT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(dialog->CurrentDir, root() + "/d");
}

TEST_F(CDirSelectDlgTest, HelpOpensTopic15000) {
    auto dialog = Open();
    QTest::mouseClick(Button(*dialog, "IDC_COMMAND3D1"), Qt::LeftButton);
    ASSERT_NE(kiri::dialogs::HelpWindow::existing(), nullptr);
    EXPECT_TRUE(
        kiri::dialogs::HelpWindow::existing()->source().toString().endsWith("/help/15000.html"));
    // Closed here because the fixture has no clean-up of its own and the window is shared through
    // existing().
    kiri::dialogs::HelpWindow::closeHelp();
}

TEST_F(CDirSelectDlgTest, TemplatePlaces) {
    CDirSelectDlg dialog(1, root(), ini(), nullptr, &questions);
    // The places below are in dialog units, which depend on the font, so they are converted with
    // the dialog's own font before being compared with pixel geometry.
    const auto units = kiri::widgets::DialogUnits::of(dialog.font());
    const struct {
        const char* name;
        int id, x, y, w, h;
        // A null text means that the caption is not compared, as for the path box and the two
        // lists. The buttons stand 19 units apart and are 15 high: 14, 33, 52 and 71.
        const char16_t* text;
    } controls[] = {
        {"IDC_DIRPATH", 138, 6, 14, 140, 12, nullptr},
        {"IDC_DIRLIST", 112, 6, 30, 140, 78, nullptr},
        {"IDC_DRIVE", 120, 6, 122, 140, 14, nullptr},
        {"IDCOK", 173, 154, 14, 58, 15, u"O K"},
        {"IDCANCEL", 2, 154, 33, 58, 15, u"ｷｬﾝｾﾙ"},
        {"IDC_MKDIR", 133, 154, 52, 58, 15, u"作成(&K)"},
        {"IDC_COMMAND3D1", 154, 154, 71, 58, 15, u"ﾍﾙﾌﾟ(&H)"},
        {"IDC_CHECK3D1", 237, 154, 96, 60, 12, u"Xｵﾌﾟｼｮﾝ(&X)"},
    };
    for (const auto& c : controls) {
        auto* widget = dialog.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->property("controlId").toInt(), c.id) << c.name;
        EXPECT_EQ(widget->geometry(), units.toPixels(c.x, c.y, c.w, c.h)) << c.name;
        if (c.text) {
            // Reading the caption as a property works for push buttons and the check box alike, so
            // the loop needs no cast to either type.
            EXPECT_EQ(widget->property("text").toString(), QString::fromUtf16(c.text));
        }
    }
}

TEST(CMakeDirDlg, OkReadsTheNameAndCancelDoesNot) {
    App();
    // Each pass uses a new dialog, so a name accepted in the first cannot show up in the second.
    for (bool ok : {true, false}) {
        kiri::dialogs::CMakeDirDlg dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ディレクトリ作成"));
        dialog.show();
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("IDC_DIRNAME"));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->property("controlId").toInt(), 138);
        edit->setFocus();
        // Longer than the old 12 characters: names of any length up to the file system's.
        edit->setText(QStringLiteral("backups-2024-12"));
        if (ok) {
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            QTest::mouseClick(dialog.findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
        }
        EXPECT_EQ(dialog.result(), ok ? 1 : 0);
        // Both passes type the same 15 characters. After a cancel Name must still be empty, so the
        // text is copied only when the dialog is accepted.
        EXPECT_EQ(dialog.Name, ok ? QStringLiteral("backups-2024-12") : QString());
    }
}
