// The setup dialog: every option in and out, the flag tests, the default
// directories, the colour and font choosers, the accelerator page and its
// own write to KIRI.INI, the pages.

#include "dialogs/CSetupDlg.h"

#include "app/ProfileFile.h"
#include "dialogs/COpenFileDlg.h"
#include "dialogs/HelpWindow.h"
#include "dialogs/SetupDirectory.h"
#include "dialogs/SetupTabButton.h"
#include "support/Files.h"
#include "support/QtTestEnvironment.h"
#include "support/TempDir.h"
#include "widgets/StoredFontSize.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

using kiri::app::Settings;
using kiri::dialogs::CSetupDlg;
using kiri::dialogs::SetupDirectory;
namespace fs = std::filesystem;

namespace {

// Runs the setup dialog from a Settings value to the Settings it returns, and checks the key page,
// which writes its letters to the profile itself. Most tests build a dialog from one set of sample
// options, change its controls by object name, click ID_OK and compare values() with what is
// expected. Modal boxes block the call that opens them, so each answer must be queued before the
// click that needs it. Static helpers for directories, key letters and the editor command are
// tested directly, without a window.
const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

// Queue the answer before the action that opens the dialog: exec() does not return until the
// dialog closes, so code placed after the click would be too late. The callback runs inside that
// nested event loop.
template <class T> void answerModal(std::function<void(T*)> answer) {
    kiri::test::answerNextModalOf<T>(std::move(answer));
}

// The text of the next message box, which is answered with OK.
void answerBox(QString& text) {
    // The text is captured by reference, so the caller's string must live until the box has been
    // answered.
    answerModal<QMessageBox>([&text](QMessageBox* box) {
        // Title and message are joined with a bar, so one comparison covers both.
        text = box->windowTitle() + u'|' + box->text();
        box->button(QMessageBox::Ok)->click();
    });
}

class CSetupDlgTest : public ::testing::Test {
protected:
    // Nothing is created here. A test can therefore use the file's existence as proof that the
    // dialog wrote to it.
    QString profilePath() const { return QString::fromStdString((temp / "KIRI.INI").string()); }

    template <class T> static T* control(CSetupDlg& dialog, const char* name) {
        T* found = dialog.findChild<T*>(QString::fromLatin1(name));
        // Reports a wrong object name by that name. It cannot be an ASSERT, which googletest
        // allows only in functions that return void.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static bool ticked(CSetupDlg& dialog, const char* name) {
        return control<QCheckBox>(dialog, name)->isChecked();
    }
    static void click(CSetupDlg& dialog, const char* name) {
        control<QPushButton>(dialog, name)->click();
    }

    // Every option the dialog edits, each with a value of its own.
    static Settings someSettings() {
        Settings s;
        s.MenuType = 1;
        s.MainFlag = 1;
        s.TopFlag = 0;
        s.IconFlag = 1;
        s.StopFlag = 0;
        s.SubDirFlag = 1;
        s.FileFlag = 1;
        s.DirFlag = 0;
        s.PackFlag = 1;
        s.DefFile = QStringLiteral("/srv/archives");
        s.DefDir = QStringLiteral("/tmp/out");
        // A null string has to appear as an empty box, and is the case of a directory that was
        // never set.
        s.DefPack = QString();
        s.EndFlag = 1;
        s.UnpackFlag = 0;
        s.FontFlag = 1;
        s.PathFlag = 0;
        s.UnpackOpen = 1;
        s.OpenFlag = 0;
        // Doubles as the index in the combo box: choosing index 1 later must store 1.
        s.mOption = 2;
        s.Editor = QStringLiteral("/usr/bin/mousepad --new-window");
        s.ViewFlag = 1;
        // Red is the lowest byte. 0x00F0FBFF splits into blue F0, green FB, red FF, which the
        // sample list must show as QColor(0xFF, 0xFB, 0xF0).
        s.BackColor1 = 0x00F0FBFF;
        s.SelColor1 = 0x00800000;
        s.FontColor1 = 0;
        s.FontName1 = QStringLiteral("Terminal");
        s.FontSize1 = 12;
        s.BackColor2 = 0x00FFFFFF;
        s.SelColor2 = 0x000000FF;
        s.FontColor2 = 0x00008000;
        s.FontName2 = QStringLiteral("Terminal");
        // For a negative size the magnitude is the height in pixels, so -16 has to give the second
        // sample a font of 16 pixels.
        s.FontSize2 = -16;
        s.Sort1 = 3; // not edited: must come through untouched
        return s;
    }

    kiri::test::TempDir temp;
};

TEST_F(CSetupDlgTest, EveryOptionIsShownChangedAndTakenBackOnOk) {
    const Settings before = someSettings();
    CSetupDlg dialog(before, profilePath(), QString());
    dialog.show();

    EXPECT_EQ(dialog.windowTitle(), "KIRIｾｯﾄｱｯﾌﾟ");
    EXPECT_TRUE(control<QRadioButton>(dialog, "IDC_MENU1")->isChecked());
    // Two boxes run against their flags: FontFlag and ViewFlag are both 1, yet IDC_CHECK3 and
    // IDC_VIEW1 start unticked. The table is used again below to flip each box.
    const struct {
        const char* box;
        bool on;
    } shown[] = {{"IDC_FORM1", true},    {"IDC_FORM3", false},  {"IDC_FORM4", true},
                 {"IDC_FORM5", false},   {"IDC_FORM6", true},   {"IDC_DIRECT1", true},
                 {"IDC_DIRECT2", false}, {"IDC_DIRECT3", true}, {"IDC_CHECK1", true},
                 {"IDC_CHECK2", false},  {"IDC_CHECK3", false}, {"IDC_CHECK4", false},
                 {"IDC_CHECK5", true},   {"IDC_CHECK6", false}, {"IDC_VIEW1", false}};
    for (const auto& s : shown) {
        EXPECT_EQ(ticked(dialog, s.box), s.on) << s.box;
    }
    EXPECT_EQ(control<QLineEdit>(dialog, "IDC_EDIT160")->text(), "/srv/archives");
    EXPECT_EQ(control<QLineEdit>(dialog, "IDC_EDIT161")->text(), "/tmp/out");
    EXPECT_EQ(control<QLineEdit>(dialog, "IDC_EDIT162")->text(), "");
    EXPECT_EQ(control<QComboBox>(dialog, "IDC_COMBO121")->currentText(),
              "解凍ファイルをリネームする");
    EXPECT_EQ(control<QLineEdit>(dialog, "IDC_EDIT138")->text(), before.Editor);
    auto* sample1 = control<QListWidget>(dialog, "IDC_LIST257");
    ASSERT_EQ(sample1->count(), 4);
    // Sample lines are padded to 41 characters. This one has 5 of its own and gets 36 spaces; the
    // last has 13 and gets 28.
    EXPECT_EQ(sample1->item(0)->text(), QStringLiteral(" 表示見本").leftJustified(41));
    EXPECT_EQ(sample1->item(3)->text(), QStringLiteral(" LHA     .DLL").leftJustified(41));
    EXPECT_EQ(sample1->currentRow(), 0);
    EXPECT_EQ(sample1->palette().color(QPalette::Base), QColor(0xFF, 0xFB, 0xF0));
    EXPECT_EQ(control<QListWidget>(dialog, "IDC_LIST258")->font().pixelSize(), 16);

    // Every control changed.
    control<QRadioButton>(dialog, "IDC_MENU2")->setChecked(true);
    for (const auto& s : shown) {
        control<QCheckBox>(dialog, s.box)->setChecked(!s.on);
    }
    // The three boxes cover three cases: the root, which must keep its slash; a path that loses
    // its trailing slash; and a path taken as it stands.
    control<QLineEdit>(dialog, "IDC_EDIT160")->setText("/");
    control<QLineEdit>(dialog, "IDC_EDIT161")->setText("/home/user/展開/");
    control<QLineEdit>(dialog, "IDC_EDIT162")->setText("/data");
    control<QComboBox>(dialog, "IDC_COMBO121")->setCurrentIndex(1);
    control<QLineEdit>(dialog, "IDC_EDIT138")->setText("/usr/bin/gedit");
    answerModal<QColorDialog>([](QColorDialog* colours) {
        // The chooser has to open on the colour in use, so accepting it without a change would
        // keep that colour.
        EXPECT_EQ(colours->currentColor(), QColor(0xFF, 0xFB, 0xF0));
        colours->setCurrentColor(QColor(10, 20, 30));
        colours->accept();
    });
    click(dialog, "IDC_BCOLOR");
    answerModal<QColorDialog>([](QColorDialog* colours) {
        colours->setCurrentColor(QColor(0, 255, 0));
        colours->accept();
    });
    click(dialog, "IDC_SCOLOR2");
    // The font, then the text colour in a step of its own.
    QFont wanted(QStringLiteral("Terminal"));
    wanted.setPointSize(15);
    QFont chosen;
    answerModal<QFontDialog>([&](QFontDialog* fonts) {
        EXPECT_TRUE(fonts->testOption(QFontDialog::MonospacedFonts));
        // Accepting the font opens a second dialog for the text colour. Its answer is queued
        // inside the first callback, before accept(), so that it is waiting when that dialog
        // appears.
        answerModal<QColorDialog>([](QColorDialog* colours) {
            EXPECT_EQ(colours->objectName(), "TextColorDialog");
            colours->setCurrentColor(QColor(0, 0, 255));
            colours->accept();
        });
        fonts->setCurrentFont(wanted);
        // Read back from the dialog instead of using wanted: the machine may have no family called
        // Terminal, and the dialog then holds another font. Later checks compare with this one.
        chosen = fonts->currentFont();
        fonts->accept();
    });
    click(dialog, "IDC_BFONT");
    EXPECT_EQ(sample1->palette().color(QPalette::Base), QColor(10, 20, 30));
    EXPECT_EQ(sample1->palette().color(QPalette::Text), QColor(0, 0, 255));
    const qint16 chosenSize = kiri::widgets::StoredFontSize::Of(chosen);
    // A font chosen in points is stored as a negative pixel height, and the sample must be drawn
    // at exactly that height.
    EXPECT_LT(chosenSize, 0);
    EXPECT_EQ(sample1->font().pixelSize(), -chosenSize);

    click(dialog, "ID_OK");
    EXPECT_EQ(dialog.result(), 1);
    // Starts from a copy of the input, so fields the test does not assign, such as Sort1 = 3 and
    // BackColor2, must come back unchanged.
    Settings expected = before;
    expected.MenuType = 0;
    expected.MainFlag = 0;
    expected.TopFlag = 1;
    expected.IconFlag = 0;
    expected.StopFlag = 1;
    expected.SubDirFlag = 0;
    expected.FileFlag = 0;
    expected.DirFlag = 1;
    expected.PackFlag = 0;
    expected.EndFlag = 0;
    expected.UnpackFlag = 1;
    expected.FontFlag = 0;
    expected.PathFlag = 1;
    expected.UnpackOpen = 0;
    expected.OpenFlag = 1;
    expected.ViewFlag = 0;
    expected.DefFile = "/";
    expected.DefDir = "/home/user/展開";
    expected.DefPack = "/data";
    expected.mOption = 1;
    expected.Editor = "/usr/bin/gedit";
    // QColor(10, 20, 30) is 0A, 14, 1E in hex; with blue first that gives 1E140A.
    expected.BackColor1 = 0x001E140A; // 0x00BBGGRR
    expected.SelColor2 = 0x0000FF00;
    expected.FontName1 = chosen.family();
    expected.FontSize1 = chosenSize;
    expected.FontColor1 = 0x00FF0000;
    EXPECT_EQ(dialog.values(), expected);
    EXPECT_FALSE(dialog.values().FontName1.isEmpty());

    // The comparison tells the caller what to refresh. The first list differs in colours and font,
    // the second in its selection colour alone, and both must be reported.
    const auto changes = kiri::dialogs::SetupChanges::Between(before, dialog.values());
    EXPECT_TRUE(changes.menuType);
    EXPECT_TRUE(changes.subDirectory);
    EXPECT_TRUE(changes.topFlag);
    EXPECT_TRUE(changes.listLook1);
    EXPECT_TRUE(changes.listLook2);
}

TEST_F(CSetupDlgTest, CancelChangesNothing) {
    kiri::test::writeFile(temp / "KIRI.INI", "[AccKeys]\nAccKey=FEPDVASKO\n");
    Settings settings = someSettings();
    const Settings before = settings;
    // Run() blocks until the dialog closes. A timer of 0 fires as soon as the dialog's own event
    // loop is running, and by then the dialog is the active modal widget.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CSetupDlg*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves just this lambda, not the test.
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QCheckBox*>("IDC_FORM1")->setChecked(false);
        dialog->findChild<QLineEdit*>("IDC_EDIT160")->setText("/elsewhere");
        dialog->findChild<QListWidget*>("IDC_LIST134")->setCurrentRow(5);
        dialog->findChild<QPushButton*>("ID_CANCEL")->click();
    });
    EXPECT_FALSE(CSetupDlg::Run(nullptr, settings, profilePath(), QString()));
    EXPECT_EQ(settings, before);
    // The whole file is compared, which also catches a rewrite that keeps the value but alters the
    // layout.
    EXPECT_EQ(kiri::test::readFile(temp / "KIRI.INI"), "[AccKeys]\nAccKey=FEPDVASKO\n");
}

TEST_F(CSetupDlgTest, OkUntouchedKeepsEveryValueAsTheFileHadIt) {
    // Values the program reads alike keep their text; a box ticked only
    // where the program acts on the flag.
    Settings odd = someSettings();
    odd.MenuType = 5;
    odd.MainFlag = 2;  // read as "not 0": on
    odd.FileFlag = 2;  // read as "is 1": off
    odd.PackFlag = -1; // off
    odd.SubDirFlag = 7;
    odd.FontFlag = 3; // not 0: entries not marked
    odd.mOption = 9;  // no item
    CSetupDlg dialog(odd, profilePath(), QString());
    EXPECT_TRUE(ticked(dialog, "IDC_FORM1"));
    EXPECT_FALSE(ticked(dialog, "IDC_DIRECT1"));
    EXPECT_FALSE(ticked(dialog, "IDC_DIRECT3"));
    EXPECT_FALSE(ticked(dialog, "IDC_FORM6"));
    EXPECT_FALSE(ticked(dialog, "IDC_CHECK3"));
    // With no matching item the combo box shows no selection, and OK must then keep the 9 instead
    // of storing -1.
    EXPECT_EQ(control<QComboBox>(dialog, "IDC_COMBO121")->currentIndex(), -1);
    click(dialog, "ID_OK");
    // A control that was not touched must not write its own reading of the value: MainFlag stays 2
    // and does not become 1.
    EXPECT_EQ(dialog.values(), odd);
    EXPECT_FALSE(QFileInfo::exists(profilePath())); // no key chosen: nothing written

    // The flags tested for exactly 1 store 1 when ticked.
    CSetupDlg ticking(odd, profilePath(), QString());
    for (const char* name : {"IDC_DIRECT1", "IDC_DIRECT3", "IDC_FORM6"}) {
        control<QCheckBox>(ticking, name)->setChecked(true);
    }
    // MainFlag was 2 and its box ticked, so clearing the box is a real change and stores 0.
    control<QCheckBox>(ticking, "IDC_FORM1")->setChecked(false);
    // MenuType 5 already shows as IDC_MENU1, so this changes nothing: the 5 is kept and no change
    // of menu is reported.
    control<QRadioButton>(ticking, "IDC_MENU1")->setChecked(true);
    click(ticking, "ID_OK");
    EXPECT_EQ(ticking.values().FileFlag, 1);
    EXPECT_EQ(ticking.values().PackFlag, 1);
    EXPECT_EQ(ticking.values().SubDirFlag, 1);
    EXPECT_EQ(ticking.values().MainFlag, 0);
    EXPECT_EQ(ticking.values().MenuType, 5);
    EXPECT_FALSE(kiri::dialogs::SetupChanges::Between(odd, ticking.values()).menuType);
}

TEST(SetupDirectory, AbsolutePathsOnlyWithoutTheirTrailingSlash) {
    const struct {
        const char* text;
        // Separates a refusal from the empty string, which is accepted and stored as empty.
        const char* stored; // nullptr: refused
    } cases[] = {
        {"", ""},
        {"/", "/"},
        {"//", "/"},
        {"/tmp", "/tmp"},
        {"/tmp/", "/tmp"},
        {"/tmp//", "/tmp"},
        {"/home/user/日本語/", "/home/user/日本語"},
        {"/no such dir", "/no such dir"}, // whether it exists is not asked
        {"abc", nullptr},
        {"c:", nullptr},
        {"c:\\work\\", nullptr},
        {"~/work", nullptr},
        {" /tmp", nullptr},
        {"./tmp", nullptr},
    };
    // In these cases a text is accepted if it is empty or begins with a slash. Trailing slashes
    // are all removed, except that the root keeps one: "/tmp//" gives "/tmp" and "//" gives "/".
    for (const auto& c : cases) {
        const auto stored = SetupDirectory::Accept(QString::fromUtf8(c.text));
        if (c.stored) {
            // Fatal, because the next line dereferences the optional.
            ASSERT_TRUE(stored.has_value()) << c.text;
            EXPECT_EQ(*stored, QString::fromUtf8(c.stored)) << c.text;
        } else {
            EXPECT_FALSE(stored.has_value()) << c.text;
        }
    }
}

TEST_F(CSetupDlgTest, ARelativeDirectoryIsRefusedWithItsMessageAndTheDialogStays) {
    const struct {
        const char* edit;
        const char* message;
    } cases[] = {
        {"IDC_EDIT160", "KIRIセットアップ|ファイルを開くディレクトリ名が異常です"},
        {"IDC_EDIT161", "KIRIセットアップ|解凍ディレクトリ名が異常です"},
        {"IDC_EDIT162", "KIRIセットアップ|圧縮ディレクトリ名が異常です"},
    };
    // A new dialog for each box, so the other two directories are valid and the message can only
    // be about the one under test.
    for (const auto& c : cases) {
        const Settings before = someSettings();
        CSetupDlg dialog(before, profilePath(), QString());
        dialog.show();
        // Starting on another page makes the page check below meaningful: the dialog itself must
        // turn to the directories page to show the faulty box.
        dialog.selectPage(CSetupDlg::ColoursPage);
        auto* edit = control<QLineEdit>(dialog, c.edit);
        edit->setText("tmp/");
        QString told;
        answerBox(told);
        click(dialog, "ID_OK");
        EXPECT_EQ(told, QString::fromUtf8(c.message));
        EXPECT_TRUE(dialog.isVisible()) << c.edit;
        EXPECT_EQ(dialog.currentPage(), CSetupDlg::DirectoriesPage);
        // The typed text stays as it was, trailing slash included, so the user can correct it.
        EXPECT_EQ(edit->text(), "tmp/");
        // values() keeps the original settings until an OK succeeds; a refused one must not leave
        // some of the fields taken over.
        EXPECT_EQ(dialog.values(), before);
    }
}

TEST(CSetupDlgKeys, TheKeyListHoldsTheFreeLettersAndTheOperationsOwn) {
    // The position in the string is the operation and the letter is its key. Nine of the 26
    // letters are in use, which leaves 17, and the operation's own letter is added: 18 choices, in
    // alphabetical order. Operation 0 owns F.
    const QStringList keys = CSetupDlg::KeyChoices(QStringLiteral("FEPDVASKO"), 0);
    QStringList expected;
    for (const char c : std::string("BCFGHIJLMNQRTUWXYZ")) {
        expected << QStringLiteral("CTRL + ") + QChar(c);
    }
    EXPECT_EQ(keys, expected);
    // Operation 8 owns O, so its list has O but not F, which belongs to operation 0.
    EXPECT_EQ(CSetupDlg::KeyChoices(QStringLiteral("FEPDVASKO"), 8).count(), 18);
    EXPECT_TRUE(CSetupDlg::KeyChoices(QStringLiteral("FEPDVASKO"), 8).contains("CTRL + O"));
    EXPECT_FALSE(CSetupDlg::KeyChoices(QStringLiteral("FEPDVASKO"), 8).contains("CTRL + F"));
}

TEST(CSetupDlgKeys, ADamagedKeyIsMendedForThePage) {
    // A usable string has nine different capital letters. Valid letters stay in place, and a bad
    // or repeated one gets the default of its position: in FFPDVASKO the second F becomes E. If
    // that default is taken too, another letter is used: ABC fills up to ABCDV, A is already used
    // at position 5, so E goes there, then S, K, O. Extra letters are cut off.
    const struct {
        const char* read;
        const char* used;
    } cases[] = {
        {"FEPDVASKO", "FEPDVASKO"}, {"", "FEPDVASKO"},          {"fepdvasko", "FEPDVASKO"},
        {"FFPDVASKO", "FEPDVASKO"}, {"ABC", "ABCDVESKO"},       {"FEPDVASKOX", "FEPDVASKO"},
        {"ZYXWVUTSR", "ZYXWVUTSR"}, {"OEPDVASKF", "OEPDVASKF"}, {"12345", "FEPDVASKO"},
    };
    for (const auto& c : cases) {
        const QString used = CSetupDlg::UsableAccKey(QString::fromLatin1(c.read));
        EXPECT_EQ(used, QString::fromLatin1(c.used)) << c.read;
    }
}

TEST_F(CSetupDlgTest, AChosenKeyIsWrittenToTheFileOnOk) {
    // There is no AccKeys section, so the page starts from the default letters. The Flags entry is
    // there to show that writing the key leaves other sections alone.
    kiri::test::writeFile(temp / "KIRI.INI", "[Flags]\nMenuType=1\n");
    CSetupDlg dialog(someSettings(), profilePath(), QString());
    auto* operations = control<QListWidget>(dialog, "IDC_LIST130");
    auto* keys = control<QListWidget>(dialog, "IDC_LIST134");
    ASSERT_EQ(operations->count(), CSetupDlg::OperationCount);
    EXPECT_EQ(operations->item(0)->text(), "ファイルを開く");
    EXPECT_EQ(operations->item(8)->text(), "オプション設定");
    EXPECT_EQ(operations->currentRow(), 0);
    EXPECT_EQ(keys->count(), 18);
    // The current row in the key list is the letter the chosen operation already has.
    EXPECT_EQ(keys->currentItem()->text(), "CTRL + F");

    operations->setCurrentRow(3);
    EXPECT_EQ(keys->currentItem()->text(), "CTRL + D");
    // Selecting the row is enough to assign the key; there is no separate button. Operation 3 now
    // has Z in place of D.
    keys->setCurrentItem(keys->findItems("CTRL + Z", Qt::MatchExactly).first());
    // Back on operation 0, the Z is taken and the D free.
    operations->setCurrentRow(0);
    EXPECT_TRUE(keys->findItems("CTRL + Z", Qt::MatchExactly).isEmpty());
    EXPECT_FALSE(keys->findItems("CTRL + D", Qt::MatchExactly).isEmpty());
    click(dialog, "ID_OK");
    EXPECT_TRUE(dialog.accKeyWritten());
    // FEPDVASKO with position 3 changed from D to Z.
    EXPECT_EQ(kiri::app::ReadProfileString(profilePath(), "AccKeys", "AccKey"), "FEPZVASKO");
    EXPECT_EQ(kiri::app::ReadProfileString(profilePath(), "Flags", "MenuType"), "1");
}

TEST_F(CSetupDlgTest, AKeyThatCannotBeWrittenIsToldAndTheRestStillApplies) {
    // KIRI.INI's directory is a file: nothing can be written there.
    kiri::test::writeFile(temp / "blocker", "x");
    const QString path = QString::fromStdString((temp / "blocker" / "KIRI.INI").string());
    Settings settings = someSettings();
    QString told;
    QTimer::singleShot(0, [&told] {
        auto* dialog = qobject_cast<CSetupDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Row 0 is CTRL + B, while operation 0 has F. The key really changes, and OK has to try to
        // write it.
        dialog->findChild<QListWidget*>("IDC_LIST134")->setCurrentRow(0);
        dialog->findChild<QCheckBox*>("IDC_FORM3")->setChecked(true);
        // Queued before ID_OK is clicked, because the message box appears during that click and
        // blocks it.
        answerBox(told);
        dialog->findChild<QPushButton*>("ID_OK")->click();
    });
    const auto changes = CSetupDlg::Run(nullptr, settings, path, QString());
    // A failed key write does not turn OK into Cancel: Run() still returns the changes and updates
    // settings, and just accKey stays false.
    ASSERT_TRUE(changes.has_value());
    EXPECT_FALSE(changes->accKey);
    EXPECT_TRUE(changes->topFlag);
    EXPECT_EQ(settings.TopFlag, 1);
    EXPECT_TRUE(
        told.startsWith("KIRIセットアップ|アクセラレータキーを設定ファイルに書き込めません"))
        << told.toStdString();
}

TEST_F(CSetupDlgTest, OnePageShowsAtATimeTheEnvironmentFirst) {
    CSetupDlg dialog(someSettings(), profilePath(), QString());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const char* pages[] = {"IDC_PAGE108", "IDC_PAGE110", "IDC_PAGE111",
                           "IDC_PAGE112", "IDC_PAGE125", "IDC_PAGE126"};
    // Collects the names of the visible pages, so a second page left showing makes the comparison
    // fail as well. A child counts as visible only when its parents are, which is why the dialog
    // is shown first.
    auto shownPages = [&] {
        QStringList shown;
        for (const char* page : pages) {
            if (dialog.findChild<QWidget*>(QString::fromLatin1(page))->isVisible()) {
                shown << page;
            }
        }
        return shown.join(u',');
    };
    EXPECT_EQ(dialog.currentPage(), CSetupDlg::EnvironmentPage);
    EXPECT_EQ(shownPages(), "IDC_PAGE108");
    auto* tab125 = control<kiri::dialogs::SetupTabButton>(dialog, "IDC_TAB125");
    QTest::mouseClick(tab125, Qt::LeftButton);
    EXPECT_EQ(shownPages(), "IDC_PAGE125");
    EXPECT_TRUE(tab125->highlighted());
    EXPECT_FALSE(control<kiri::dialogs::SetupTabButton>(dialog, "IDC_TAB108")->highlighted());
    // Remembers where a control of this page sits, in dialog coordinates. Clicking the tab that is
    // already selected must neither hide the page nor shift what is on it.
    const QPoint place = control<QWidget>(dialog, "IDC_BCOLOR")->mapTo(&dialog, QPoint());
    QTest::mouseClick(tab125, Qt::LeftButton);
    EXPECT_EQ(shownPages(), "IDC_PAGE125");
    EXPECT_EQ(control<QWidget>(dialog, "IDC_BCOLOR")->mapTo(&dialog, QPoint()), place);

    // Enter on a focused tab selects its page; elsewhere it does nothing.
    auto* tab126 = control<QWidget>(dialog, "IDC_TAB126");
    tab126->setFocus();
    QTest::keyClick(tab126, Qt::Key_Return);
    EXPECT_EQ(shownPages(), "IDC_PAGE126");
    auto* keys = control<QWidget>(dialog, "IDC_LIST134");
    keys->setFocus();
    // A plain QDialog passes Enter on to its default button, which could close the window; here
    // the list must swallow it or the dialog ignore it.
    QTest::keyClick(keys, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    // The access key of a list reaches it while its page shows.
    QTest::keyClick(&dialog, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(control<QWidget>(dialog, "IDC_LIST130")->hasFocus());
}

TEST(CSetupDlgEditor, AChosenProgramIsOneWordOfTheEditorSetting) {
    // The paths contain what would break a command line: spaces, a quote, a tab and non-ASCII
    // letters.
    for (const char* path : {"/usr/bin/vim", "/opt/My Editor/bin/edit", "/opt/日本語 エディタ/ed",
                             "/opt/a\"b c/ed", "/opt/tab\there/ed"}) {
        const QString setting = CSetupDlg::EditorSettingFor(QString::fromUtf8(path));
        // Checked by splitting the setting again, as splitCommand() does for a command with
        // arguments: the result must be one word, equal to the path. Without quoting, "/opt/My
        // Editor/bin/edit" would split in two.
        EXPECT_EQ(QProcess::splitCommand(setting), QStringList{QString::fromUtf8(path)})
            << setting.toStdString();
    }
    // A path that needs no quoting is stored as it is.
    EXPECT_EQ(CSetupDlg::EditorSettingFor("/usr/bin/vim"), "/usr/bin/vim");
}

TEST_F(CSetupDlgTest, TheEditorBrowseButtonPutsTheChosenProgramInItsBox) {
    // Both the directory with a space and the non-ASCII name must survive the way through the file
    // dialog and the quoting.
    const fs::path program = temp / "my editor" / "編集";
    kiri::test::writeFile(program, "#!/bin/sh\n");
    fs::permissions(program, fs::perms::owner_all);
    CSetupDlg dialog(someSettings(), profilePath(), QString());
    dialog.show();
    dialog.selectPage(CSetupDlg::Advanced2Page);
    // The browse button opens the file dialog modally, so the answer is queued first. It types the
    // full path and clicks OK, with no need to move through the directories.
    answerModal<kiri::dialogs::COpenFileDlg>([&](kiri::dialogs::COpenFileDlg* files) {
        files->findChild<QLineEdit*>("IDC_FILENAME")
            ->setText(QString::fromStdString(program.string()));
        files->findChild<QPushButton*>("IDOK")->click();
    });
    click(dialog, "IDC_COMMAND3D4");
    const QString setting = control<QLineEdit>(dialog, "IDC_EDIT138")->text();
    // The box held an editor with an argument. One resulting word shows that the choice replaced
    // that text and was not added to it.
    EXPECT_EQ(QProcess::splitCommand(setting),
              QStringList{QString::fromStdString(program.string())})
        << setting.toStdString();
}

TEST_F(CSetupDlgTest, HelpAndF1OpenTopic16000) {
    CSetupDlg dialog(someSettings(), profilePath(), QString());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Gives an empty string when no help window exists or it is hidden. A window left over but
    // closed therefore cannot satisfy the checks.
    auto shownPage = [] {
        const auto* help = kiri::dialogs::HelpWindow::existing();
        return help && help->isVisible() ? help->source().toString() : QString();
    };
    click(dialog, "IDHELP");
    EXPECT_TRUE(shownPage().endsWith("/help/16000.html")) << shownPage().toStdString();
    // The address alone does not prove that the page was loaded, so a word from its text is looked
    // for too.
    EXPECT_TRUE(
        kiri::dialogs::HelpWindow::existing()->findChild<QTextBrowser*>()->toPlainText().contains(
            "メニュータイプ"));
    // Closed before F1 is tried; otherwise the page opened by the button would still be showing
    // and the second check would prove nothing.
    kiri::dialogs::HelpWindow::closeHelp();
    dialog.activateWindow();
    // The help window may have taken the activation, so the dialog must have it back before the
    // key is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(&dialog, Qt::Key_F1);
    EXPECT_TRUE(shownPage().endsWith("/help/16000.html")) << shownPage().toStdString();
    // The window is reached through a static function and does not belong to the dialog, so it is
    // closed here to keep it out of later tests.
    kiri::dialogs::HelpWindow::closeHelp();
}

} // namespace
