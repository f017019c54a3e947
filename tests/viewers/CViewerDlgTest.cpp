// The text viewer as a window: loading and the caption, editing and the
// write-back in each encoding, the size limit, the read-only cases, the keys,
// the look from [ViewOption], the tool buttons and the size handed back.

#include "viewers/CViewerDlg.h"

#include "app/ProfileFile.h"
#include "dialogs/HelpWindow.h"
#include "support/Files.h"
#include "support/QtTestEnvironment.h"
#include "support/TempDir.h"
#include "viewers/CFindDlg.h"
#include "viewers/CViewerEdit.h"
#include "viewers/CViewerSetupDlg.h"
#include "viewers/ViewerToolButton.h"
#include "widgets/DialogUnits.h"

#include <QAbstractButton>
#include <QAction>
#include <QColorDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

using kiri::test::readFile;
using kiri::test::TempDir;
using kiri::test::writeFile;
using kiri::viewers::CViewerDlg;
using kiri::viewers::CViewerEdit;
using kiri::viewers::ViewerOptions;
using kiri::viewers::ViewerToolButton;
namespace fs = std::filesystem;

namespace {

// The initializer runs before main, so the Qt environment is registered before the first test
// starts. GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

// The path ends in a blank, and the expected captions have one blank between the archive and the
// dash.
const QString kArchive = QStringLiteral("/home/u/doc.lzh ");

// Sends one key press per character straight to the widget. Each event is handled before the next
// is sent, so the text can be checked as soon as this returns.
void typeInto(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            QTest::keyClick(widget, Qt::Key_Return);
            continue;
        }
        // A character beyond the basic plane is two UTF-16 units and must arrive in a single
        // event. For 😀 the length is 2, and the step at the loop's end skips the low surrogate.
        const qsizetype length = text[i].isHighSurrogate() ? 2 : 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, length));
        QApplication::sendEvent(widget, &press);
        i += length - 1;
    }
}

// A text of `size` bytes in lines of 64.
std::string lines(std::size_t size) {
    std::string text;
    text.reserve(size);
    // Whole 64-byte lines are added until the size is reached, which may overshoot, and the resize
    // below then trims the last line. A size of 100 grows to 128 and ends as one full line and 36
    // letters.
    while (text.size() < size) {
        text += std::string(63, 'a') + '\n';
    }
    text.resize(size);
    return text;
}

// A text file in its own directory with a viewer open on it. Members are destroyed in reverse
// order, so the dialog goes before the directory object it depends on. A profile passed in the
// options is only pointed to, so the tests declare it before the viewer.
struct Viewer {
    TempDir dir;
    fs::path file;
    std::unique_ptr<CViewerDlg> dialog;

    explicit Viewer(const std::string& content, ViewerOptions options = {},
                    const std::string& name = "README.TXT")
        : file(dir / name) {
        writeFile(file, content);
        // The content has to be on disk before the dialog is made, because the dialog loads it
        // from there.
        open(std::move(options));
    }
    // May be called again to open the same path anew, as the test for a missing file does. An
    // empty archive path is replaced by the shared one, so tests need to set only the options they
    // are about.
    void open(ViewerOptions options) {
        if (options.archivePath.isEmpty()) {
            options.archivePath = kArchive;
        }
        // The new dialog is fully built before the assignment destroys the old one, so on a second
        // call both exist for a moment.
        dialog = std::make_unique<CViewerDlg>(nullptr, path(), options);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        edit()->setFocus();
    }
    QString path() const { return QString::fromStdString(file.string()); }
    CViewerEdit* edit() const { return dialog->findChild<CViewerEdit*>("IDC_VIEWEREDIT"); }
    ViewerToolButton* button(const char* name) const {
        return dialog->findChild<ViewerToolButton*>(name);
    }
    QLabel* readOnlyLabel() const { return dialog->findChild<QLabel*>("IDC_READONLY"); }
    // Types `text` as a keyboard with an input method would, "\n" as Enter.
    void type(const QString& text) const { typeInto(edit(), text); }
    // The key goes to the text rather than to the dialog, since that is where a user's focus is.
    // Closing therefore also depends on the text letting Escape through.
    void pressEscape() const { QTest::keyClick(edit(), Qt::Key_Escape); }
};

} // namespace

// The number in the caption counts bytes in the file, not characters of the decoded text. The last
// case tells them apart.
TEST(CViewerDlg, CaptionNamesTheArchiveTheFileAndItsBytes) {
    struct Case {
        std::string content;
        const char* caption;
    };
    const Case cases[] = {
        {"", "/home/u/doc.lzh -README.TXT 0ﾊﾞｲﾄ"},
        {std::string(1234, 'x'), "/home/u/doc.lzh -README.TXT 1234ﾊﾞｲﾄ"},
        // 表示 in code page 932: four bytes, two characters.
        {"\x95\x5c\x8e\xa6", "/home/u/doc.lzh -README.TXT 4ﾊﾞｲﾄ"},
    };
    for (const Case& c : cases) {
        Viewer viewer(c.content);
        EXPECT_EQ(viewer.dialog->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_TRUE(viewer.dialog->ReadOnlyReason().isEmpty());
        EXPECT_FALSE(viewer.edit()->isReadOnly());
        // Nothing may be selected after loading, or the first key typed would replace the
        // selection.
        EXPECT_FALSE(viewer.edit()->textCursor().hasSelection());
    }
}

// The typed text goes in at the start because the caret stands there after loading. An Enter must
// come out as the file's own line end: "示\n" becomes E7 A4 BA 0D 0A in the UTF-8 file with CR LF,
// but BC A8 0A in the EUC-JP file with LF.
TEST(CViewerDlg, AnEditIsWrittenBackInTheFilesEncodingAndLineEnds) {
    struct Case {
        std::string before;
        const char* typed; // at the start of the text
        std::string after;
    };
    const Case cases[] = {
        {"\x95\x5c\r\nabc\r\n", "示\n", "\x8e\xa6\r\n\x95\x5c\r\nabc\r\n"},       // code page 932
        {"\xc9\xbd\xbc\xa8\nabc\n", "示\n", "\xbc\xa8\n\xc9\xbd\xbc\xa8\nabc\n"}, // EUC-JP
        {"\xe8\xa1\xa8\r\n", "示\n", "\xe7\xa4\xba\r\n\xe8\xa1\xa8\r\n"},         // UTF-8
        {"one\rtwo\r", "0\n", "0\rone\rtwo\r"}, // old Mac line ends
    };
    for (const Case& c : cases) {
        Viewer viewer(c.before);
        viewer.type(QString::fromUtf8(c.typed));
        EXPECT_TRUE(viewer.dialog->windowTitle().endsWith(u'*'));
        viewer.pressEscape();
        EXPECT_FALSE(viewer.dialog->isVisible());
        // Closing only hides the dialog, and the fixture still owns it, so its result can be read
        // afterwards.
        EXPECT_TRUE(viewer.dialog->Result().written);
        EXPECT_EQ(readFile(viewer.file), c.after);
    }
}

TEST(CViewerDlg, ModifiedMarkAppearsOnceAndAnUnchangedTextIsNotWritten) {
    Viewer unchanged("abc\n");
    unchanged.pressEscape();
    EXPECT_FALSE(unchanged.dialog->Result().written);
    EXPECT_FALSE(unchanged.dialog->windowTitle().endsWith(u'*'));

    Viewer edited("abcdef\n");
    edited.type(QStringLiteral("xy"));
    // Two keys add a single mark, and the count stays at the 7 bytes that were loaded although the
    // text now holds 9 characters.
    EXPECT_EQ(edited.dialog->windowTitle(), QStringLiteral("/home/u/doc.lzh -README.TXT 7ﾊﾞｲﾄ*"));
    // Deleting half of the text leaves exactly the shorter text.
    QTextCursor cursor = edited.edit()->textCursor();
    // The text is now "xyabcdef\n". The five characters from the start are "xyabc", so "def\n"
    // remains. A write that did not shorten the file would leave old bytes behind it.
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 5);
    cursor.removeSelectedText();
    // Closing by the button has to write the text back just as Escape does.
    QTest::mouseClick(edited.button("IDC_END"), Qt::LeftButton);
    EXPECT_FALSE(edited.dialog->isVisible());
    EXPECT_EQ(readFile(edited.file), "def\n");
}

// The caret starts before "a", and Right puts it between the letters. Tab and Enter must then act
// as text: Tab must not move the focus, and Enter must not press a button or close the dialog.
TEST(CViewerDlg, KeysInTheText) {
    Viewer viewer("ab");
    QTest::keyClick(viewer.edit(), Qt::Key_Right);
    QTest::keyClick(viewer.edit(), Qt::Key_Tab);
    QTest::keyClick(viewer.edit(), Qt::Key_Return);
    EXPECT_TRUE(viewer.dialog->isVisible());
    EXPECT_EQ(viewer.edit()->toPlainText(), QStringLiteral("a\t\nb"));
    EXPECT_EQ(viewer.dialog->focusWidget(), viewer.edit());
    viewer.pressEscape();
    EXPECT_FALSE(viewer.dialog->isVisible());
    // The loaded file had no line end to copy, and the new one is written as a plain LF.
    EXPECT_EQ(readFile(viewer.file), "a\t\nb");
}

// The limit is 16777216 bytes, which is exactly 262144 lines of 64. A text of that size can still
// be edited, while a single byte more makes it cut and read-only.
TEST(CViewerDlg, TextUpToTheLimitIsWholeBeyondItCutReadOnlyAndNeverWritten) {
    Viewer whole(lines(CViewerDlg::TextLimit));
    EXPECT_FALSE(whole.dialog->IsCut());
    EXPECT_EQ(whole.dialog->windowTitle(),
              QStringLiteral("/home/u/doc.lzh -README.TXT 16777216ﾊﾞｲﾄ"));
    EXPECT_FALSE(whole.edit()->isReadOnly());
    whole.dialog->reject();

    const std::string over = lines(CViewerDlg::TextLimit) + "b";
    Viewer cut(over);
    EXPECT_TRUE(cut.dialog->IsCut());
    EXPECT_EQ(cut.dialog->windowTitle(),
              QStringLiteral("/home/u/doc.lzh -README.TXT 16777216ﾊﾞｲﾄ(Over)"));
    // QTextDocument counts the closing paragraph separator as a character, hence the one taken
    // off.
    EXPECT_EQ(cut.edit()->document()->characterCount() - 1, CViewerDlg::TextLimit);
    EXPECT_TRUE(cut.edit()->isReadOnly());
    EXPECT_TRUE(cut.readOnlyLabel()->isVisible());
    EXPECT_TRUE(cut.readOnlyLabel()->text().contains(QStringLiteral("16 MiB")));
    cut.type(QStringLiteral("z"));
    EXPECT_EQ(cut.edit()->toPlainText(), QString::fromStdString(over).left(CViewerDlg::TextLimit));
    cut.pressEscape();
    EXPECT_FALSE(cut.dialog->Result().written);
    // The viewer holds only the first part, so writing it back would lose the final "b". The file
    // must keep all its bytes.
    EXPECT_EQ(readFile(cut.file), over);
}

// With seven bytes to a line, 16777216 is 2396745 lines and one byte over, so the cut leaves only
// the first byte of 表. That broken tail must not make the text count as something other than
// UTF-8.
TEST(CViewerDlg, AUtf8TextCutInsideACharacterStaysUtf8) {
    std::string text;
    while (text.size() <= CViewerDlg::TextLimit) {
        text += "表示\n"; // seven bytes: the limit falls inside a character
    }
    Viewer cut(text);
    ASSERT_TRUE(cut.dialog->IsCut());
    EXPECT_TRUE(cut.edit()->toPlainText().startsWith(QStringLiteral("表示\n表示\n")));
    EXPECT_TRUE(cut.dialog->windowTitle().endsWith(QStringLiteral("16777216ﾊﾞｲﾄ(Over)")));
}

// Three causes lead to the same state: a reason given by the caller, mixed line ends found in the
// file, and a file that can't be read.
TEST(CViewerDlg, ReadOnlyWithTheReasonShown) {
    ViewerOptions zip;
    zip.readOnlyReason = QStringLiteral("ZIP 書庫のファイルは書き戻せません");
    Viewer member("abc\r\n", zip);
    EXPECT_TRUE(member.edit()->isReadOnly());
    EXPECT_EQ(member.readOnlyLabel()->text(),
              QStringLiteral("読み取り専用：ZIP 書庫のファイルは書き戻せません"));
    member.type(QStringLiteral("x"));
    // The text shows LF although the file has CR LF, and the typed letter was ignored.
    EXPECT_EQ(member.edit()->toPlainText(), QStringLiteral("abc\n"));
    member.pressEscape();
    EXPECT_EQ(readFile(member.file), "abc\r\n");

    // One line ends in CR LF and the other in LF, so there is no single line end that an edited
    // text could be written back with.
    Viewer mixed("a\r\nb\n");
    EXPECT_TRUE(mixed.edit()->isReadOnly());
    EXPECT_EQ(mixed.dialog->ReadOnlyReason(),
              QStringLiteral("改行コードが混在しているため、書き戻せません"));

    // The fixture's constructor writes the file first, so a missing one needs a removal and a
    // second opening.
    Viewer missing("");
    fs::remove(missing.file);
    missing.open({});
    EXPECT_TRUE(missing.edit()->isReadOnly());
    EXPECT_TRUE(
        missing.dialog->ReadOnlyReason().startsWith(QStringLiteral("ファイルを読めません")));
    EXPECT_EQ(missing.dialog->windowTitle(), QStringLiteral("/home/u/doc.lzh -README.TXT 0ﾊﾞｲﾄ"));
    missing.pressEscape();
    EXPECT_FALSE(missing.dialog->isVisible());
    // Closing must not create the file anew as an empty one.
    EXPECT_FALSE(fs::exists(missing.file));
}

TEST(CViewerDlg, AWriteThatFailsKeepsTheViewerOpenAndTheCopyAsItWas) {
    // A character code page 932 lacks: the copy stays, the viewer stays open
    // when the user keeps the change, and closes when the user drops it.
    Viewer viewer("\x95\x5c\r\n");
    viewer.type(QStringLiteral("😀"));
    QString asked;
    // The answer has to be queued before the key press, because the message box runs its own event
    // loop inside that call. Queued later, it would come too late and the test would hang.
    kiri::test::answerNextModal([&](QWidget* box) {
        asked = box->objectName();
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
    });
    viewer.pressEscape();
    // The name stays empty if no box comes up, so this also proves that the question was asked.
    EXPECT_EQ(asked, QStringLiteral("ViewerWriteBackFailed"));
    EXPECT_TRUE(viewer.dialog->isVisible());
    EXPECT_EQ(readFile(viewer.file), "\x95\x5c\r\n");

    // Yes gives up the change: the viewer closes, reports nothing written and leaves the file as
    // it was.
    kiri::test::answerNextModal(
        [&](QWidget* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click(); });
    viewer.pressEscape();
    EXPECT_FALSE(viewer.dialog->isVisible());
    EXPECT_FALSE(viewer.dialog->Result().written);
    EXPECT_EQ(readFile(viewer.file), "\x95\x5c\r\n");

    // The work directory gone: nothing can be written; the box says why.
    Viewer gone("abc\n");
    gone.type(QStringLiteral("x"));
    fs::remove_all(gone.dir.path());
    QString told;
    kiri::test::answerNextModal([&](QWidget* box) {
        told = qobject_cast<QMessageBox*>(box)->text();
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
    });
    gone.pressEscape();
    EXPECT_TRUE(told.startsWith(QStringLiteral("ファイルを書き込めません"))) << told.toStdString();
    EXPECT_TRUE(gone.dialog->isVisible());
    kiri::test::answerNextModal(
        [&](QWidget* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click(); });
    // Closing through reject() raises the same question as Escape, so it needs a queued answer
    // too.
    gone.dialog->reject();
    EXPECT_FALSE(gone.dialog->isVisible());
}

TEST(CViewerDlg, LookComesFromViewOptionWithItsDefaults) {
    Viewer plain("a\tb");
    const QPalette palette = plain.edit()->palette();
    EXPECT_EQ(palette.color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(palette.color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(plain.edit()->font().family(), kiri::widgets::dialogFont().family());
    const qreal average = QFontMetricsF(plain.edit()->font()).averageCharWidth();
    // Without a profile the tab size is 4, measured in average character widths of the font in
    // use.
    EXPECT_DOUBLE_EQ(plain.edit()->tabStopDistance(), 4 * average);

    TempDir configDir;
    const fs::path ini = configDir / "KIRI.INI";
    // Blue text (0x00BBGGRR) on pale yellow, tab size 8.
    writeFile(ini, "[ViewOption]\nBackColor=12648447\nTextColor=16711680\nFontName=VL Gothic\n"
                   "FontSize=-20\nTabSize=8\n");
    // The viewer gets only a pointer to this profile. It is declared first and so outlives the
    // viewer. Reload comes before opening, so that the values are there when the look is set.
    kiri::app::ProfileFile profile(QString::fromStdString(ini.string()));
    profile.Reload();
    ViewerOptions options;
    options.profile = &profile;
    Viewer styled("a\tb", options);
    const QPalette set = styled.edit()->palette();
    // Colours are stored with blue in the high byte: 12648447 is 0xC0FFFF, thus red FF, green FF,
    // blue C0. Likewise 16711680 is 0xFF0000, pure blue.
    EXPECT_EQ(set.color(QPalette::Base), QColor(0xFF, 0xFF, 0xC0));
    EXPECT_EQ(set.color(QPalette::Text), QColor(0, 0, 0xFF));
    EXPECT_EQ(styled.edit()->font().family(), QStringLiteral("VL Gothic"));
    // The negative FontSize of -20 stands for a height of 20 pixels.
    EXPECT_EQ(styled.edit()->font().pixelSize(), 20);
    EXPECT_DOUBLE_EQ(styled.edit()->tabStopDistance(),
                     8 * QFontMetricsF(styled.edit()->font()).averageCharWidth());
}

TEST(CViewerDlg, SizeGivenLayoutOnResizeAndTheSizeHandedBack) {
    ViewerOptions options;
    options.width = 600;
    options.height = 300;
    Viewer viewer("text", options);
    EXPECT_EQ(viewer.dialog->size(), QSize(600, 300));
    viewer.dialog->resize(500, 400);
    // Lets pending layout work finish before the positions are measured.
    QApplication::processEvents();
    const auto units = kiri::widgets::DialogUnits::of(viewer.dialog->font());
    const QRect edit = viewer.edit()->geometry();
    const int bodyWidth = viewer.edit()->parentWidget()->width();
    EXPECT_EQ(bodyWidth, 500);
    EXPECT_EQ(edit.left(), units.bx);
    // QRect::right() is the last column inside the rectangle, left + width - 1. In a body 500 wide
    // the last column is 499, so 499 minus right() is the free margin.
    EXPECT_EQ(bodyWidth - 1 - edit.right(), units.bx);
    viewer.pressEscape();
    // The size handed back is the one at closing, not the 600 by 300 it was opened with.
    EXPECT_EQ(viewer.dialog->Result().width, 500);
    EXPECT_EQ(viewer.dialog->Result().height, 400);
}

// The states rank as well: a button that is held down shows D even while it has the focus.
TEST(CViewerDlg, ToolButtonsShowTheirFourStatesAndHelpOpensTopic18000) {
    Viewer viewer("abc");
    ViewerToolButton* end = viewer.button("IDC_END");
    EXPECT_EQ(end->State(), QStringLiteral("U"));
    end->setEnabled(false);
    EXPECT_EQ(end->State(), QStringLiteral("X"));
    end->setEnabled(true);
    end->setFocus();
    EXPECT_EQ(end->State(), QStringLiteral("F"));
    end->setDown(true);
    EXPECT_EQ(end->State(), QStringLiteral("D"));
    end->setDown(false);
    EXPECT_FALSE(end->grab().isNull());
    // Each of the six buttons needs a picture for each of the four states, named like ENDU.xpm. A
    // picture missing from the resources loads as a null pixmap without any other error.
    for (const char* name : {"END", "FIND", "FINDNEXT", "PRINT", "SETUP", "HELP"}) {
        for (const char* state : {"U", "D", "F", "X"}) {
            EXPECT_FALSE(QPixmap(QStringLiteral(":/viewer/%1%2.xpm").arg(name, state)).isNull())
                << name << state;
        }
    }

    QTest::mouseClick(viewer.button("IDC_HELPBUTTON"), Qt::LeftButton);
    // An assertion that stops the test, since the next line uses the pointer.
    ASSERT_NE(kiri::dialogs::HelpWindow::existing(), nullptr);
    EXPECT_TRUE(kiri::dialogs::HelpWindow::existing()->source().toString().endsWith(
        QStringLiteral("18000.html")));
    // A click on a tool button must leave the focus in the text, so that the user can go on
    // typing.
    EXPECT_EQ(viewer.dialog->focusWidget(), viewer.edit());
    kiri::dialogs::HelpWindow::closeHelp();

    auto* contents = viewer.dialog->findChild<QAction*>("ID_32800");
    ASSERT_NE(contents, nullptr);
    contents->trigger();
    EXPECT_TRUE(kiri::dialogs::HelpWindow::existing()->source().toString().endsWith(
        QStringLiteral("index.html")));
    kiri::dialogs::HelpWindow::closeHelp();
}

TEST(CViewerDlg, OpenRunsTheViewerModallyAndReturnsItsSize) {
    TempDir dir;
    writeFile(dir / "A.TXT", "abc\r\n");
    // Open returns only once the viewer is closed, so the typing and the Escape must be queued
    // beforehand and run while it is modal.
    kiri::test::answerNextModal([](QWidget* viewer) {
        auto* edit = viewer->findChild<CViewerEdit*>("IDC_VIEWEREDIT");
        typeInto(edit, QStringLiteral("z"));
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    ViewerOptions options;
    options.width = 420;
    options.height = 260;
    const auto result =
        CViewerDlg::Open(nullptr, QString::fromStdString((dir / "A.TXT").string()), options);
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.width, 420);
    EXPECT_EQ(result.height, 260);
    // The letter goes in at the start and the CR LF survives, as with a viewer that is not modal.
    EXPECT_EQ(readFile(dir / "A.TXT"), "zabc\r\n");
}

TEST(CViewerDlg, ACopyChangedByAnotherProgramIsOverwrittenOnlyWhenTheUserSaysSo) {
    // The name is filled in through a pointer when the box appears, which is after this helper has
    // returned. The string must therefore live until the box is answered.
    const auto answerWith = [](QMessageBox::StandardButton button, QString* name) {
        kiri::test::answerNextModal([button, name](QWidget* box) {
            *name = box->objectName();
            qobject_cast<QMessageBox*>(box)->button(button)->click();
        });
    };
    struct Case {
        QMessageBox::StandardButton answer;
        bool staysOpen;
        const char* file;
    };
    // Cancel keeps the viewer open with the edit in it, No closes it and drops the edit, and Yes
    // overwrites the other program's text.
    const Case cases[] = {
        {QMessageBox::Cancel, true, "changed elsewhere, longer\n"},
        {QMessageBox::No, false, "changed elsewhere, longer\n"},
        {QMessageBox::Yes, false, "xabc\n"},
    };
    for (const Case& c : cases) {
        Viewer viewer("abc\n");
        viewer.type(QStringLiteral("x"));
        // The new content differs in length as well as in bytes, so the change shows even where
        // two quick writes get the same file time.
        writeFile(viewer.file, "changed elsewhere, longer\n");
        QString asked;
        answerWith(c.answer, &asked);
        viewer.pressEscape();
        EXPECT_EQ(asked, QStringLiteral("ViewerCopyChanged"));
        EXPECT_EQ(viewer.dialog->isVisible(), c.staysOpen);
        EXPECT_EQ(readFile(viewer.file), c.file);
    }
}

namespace {

// The anchor goes to start and the caret to end. Equal values select nothing and just place the
// caret, which the searches use as their starting point.
void selectRange(CViewerEdit* edit, int start, int end) {
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

std::pair<int, int> selection(CViewerEdit* edit) {
    const QTextCursor cursor = edit->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd()};
}

} // namespace

// Positions count characters of the decoded text, with a line end as one: "abc" stands at 0, 4 and
// 9. The search doesn't wrap around, and a miss leaves the selection where it was.
TEST(CViewerDlg, SearchFindsExactMatchesInTheDecodedTextBothWays) {
    Viewer viewer("abc abc\nxabc");
    CViewerDlg& dialog = *viewer.dialog;
    selectRange(viewer.edit(), 0, 0);
    // From the caret at 0, downward passes over the match at 0.
    EXPECT_TRUE(dialog.SearchText(QStringLiteral("abc"), true));
    EXPECT_EQ(selection(viewer.edit()), std::make_pair(4, 7));
    EXPECT_TRUE(dialog.SearchText(QStringLiteral("abc"), true));
    EXPECT_EQ(selection(viewer.edit()), std::make_pair(9, 12));
    EXPECT_FALSE(dialog.SearchText(QStringLiteral("abc"), true));
    EXPECT_EQ(selection(viewer.edit()), std::make_pair(9, 12));
    // Upward from the selection at 9 the nearest earlier match is the one at 4.
    EXPECT_TRUE(dialog.SearchText(QStringLiteral("abc"), false));
    EXPECT_EQ(selection(viewer.edit()), std::make_pair(4, 7));
    EXPECT_TRUE(dialog.SearchText(QStringLiteral("abc"), false));
    EXPECT_EQ(selection(viewer.edit()), std::make_pair(0, 3));
    // Upward from a selection at 0 finds nothing.
    EXPECT_FALSE(dialog.SearchText(QStringLiteral("abc"), false));
    EXPECT_FALSE(dialog.SearchText(QStringLiteral("ABC"), true));

    // 表 is 95 5C in code page 932: "\\" is not found in it, 示 is.
    Viewer sjis("\x95\x5c\x8e\xa6\\");
    selectRange(sjis.edit(), 0, 0);
    EXPECT_TRUE(sjis.dialog->SearchText(QStringLiteral("\\"), true));
    // The backslash is the third character, at 2. A search over the raw bytes would have stopped
    // at the second byte of 表.
    EXPECT_EQ(selection(sjis.edit()), std::make_pair(2, 3));
    selectRange(sjis.edit(), 0, 0);
    EXPECT_FALSE(sjis.dialog->SearchText(QStringLiteral("表"), true)); // only at 0
    EXPECT_TRUE(sjis.dialog->SearchText(QStringLiteral("示"), true));
    EXPECT_EQ(selection(sjis.edit()), std::make_pair(1, 2));
}

TEST(CViewerDlg, FindDialogOffersTheSelectionAndFindNextRemembersTextAndDirection) {
    Viewer viewer("one two\ntwo one two");
    QString preset;
    // Queues the answer for the next find dialog. The text and direction are copied because the
    // handler runs after this call has returned, while preset is a reference so that the test can
    // read what was offered.
    const auto answer = [&preset](const QString& text, bool upward) {
        kiri::test::answerNextModal([&preset, text, upward](QWidget* modal) {
            auto* find = qobject_cast<kiri::viewers::CFindDlg*>(modal);
            ASSERT_NE(find, nullptr);
            EXPECT_EQ(find->windowTitle(), QStringLiteral("文字列の検索"));
            auto* edit = find->findChild<QLineEdit*>("IDC_FINDTEXT");
            preset = edit->text();
            edit->setText(text);
            find->findChild<QRadioButton*>(upward ? "IDC_UP" : "IDC_DOWN")->setChecked(true);
            find->findChild<QPushButton*>("IDOK")->click();
        });
    };
    // Find next without a remembered text opens the dialog; nothing lies
    // above the selection.
    selectRange(viewer.edit(), 4, 7);
    answer(QStringLiteral("two"), true);
    QTest::mouseClick(viewer.button("IDC_FINDNEXT"), Qt::LeftButton);
    EXPECT_EQ(preset, QStringLiteral("two"));
    EXPECT_EQ(selection(viewer.edit()), std::make_pair(4, 7));
    // The text and the upward direction are remembered.
    selectRange(viewer.edit(), 19, 19);
    // No answer is queued here: with a text remembered, the search must run without opening the
    // dialog. From the caret at 19 the nearest "two" upward is at 16, and the one after it at 8.
    viewer.dialog->findChild<QAction*>("ID_32796")->trigger();
    EXPECT_EQ(selection(viewer.edit()), std::make_pair(16, 19));
    viewer.dialog->FindNext();
    EXPECT_EQ(selection(viewer.edit()), std::make_pair(8, 11));
    EXPECT_EQ(viewer.dialog->focusWidget(), viewer.edit());

    // A selection over a line end offers its first line's part.
    selectRange(viewer.edit(), 4, 10);
    answer(QStringLiteral("one"), true);
    viewer.dialog->findChild<QAction*>("ID_32795")->trigger();
    EXPECT_EQ(preset, QStringLiteral("two"));
    // "one" also stands at 12, but the search goes upward from 4 and finds the one at 0.
    EXPECT_EQ(selection(viewer.edit()), std::make_pair(0, 3));
}

TEST(CViewerDlg, PrintAsksForThePrinterAndPrintsTheChosenLines) {
    Viewer viewer("l0\nl1\nl2\nl3\nl4\nl5\n");
    bool asked = false;
    kiri::test::answerNextModal([&](QWidget* modal) {
        asked = qobject_cast<QPrintDialog*>(modal) != nullptr;
        // Cancelling the dialog must print nothing and put the focus back in the text.
        qobject_cast<QDialog*>(modal)->reject();
    });
    QTest::mouseClick(viewer.button("IDC_PRINT"), Qt::LeftButton);
    EXPECT_TRUE(asked);
    EXPECT_EQ(viewer.dialog->focusWidget(), viewer.edit());

    // Each line takes three positions, so 6 is the start of l2 and 17 the end of l5.
    selectRange(viewer.edit(), 6, 17);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((viewer.dir / "out.pdf").string()));
    ASSERT_TRUE(viewer.dialog->PrintTo(printer));
    EXPECT_EQ(printer.docName(), QStringLiteral("ｷﾘｺﾋﾞｭﾜｰ印刷"));
    // Searching backward from position 0 can match only at the very start, so this checks that the
    // file begins with the PDF signature.
    EXPECT_EQ(readFile(viewer.dir / "out.pdf").rfind("%PDF", 0), 0u);
}

// The settings box works on the open viewer: accepted values change its look at once and are saved
// to the profile's file.
TEST(CViewerDlg, SetupRefusesATabSizeOutOfRangeAppliesAtOnceAndWritesViewOption) {
    TempDir configDir;
    const fs::path ini = configDir / "KIRI.INI";
    writeFile(ini, "[Flags]\nViewFlag=1\n");
    kiri::app::ProfileFile profile(QString::fromStdString(ini.string()));
    profile.Reload();
    ViewerOptions options;
    options.profile = &profile;
    Viewer viewer("a\tb", options);

    // Cancel changes nothing and writes nothing.
    kiri::test::answerNextModal(
        [](QWidget* modal) { modal->findChild<QPushButton*>("IDCANCEL")->click(); });
    QTest::mouseClick(viewer.button("IDC_SETUP"), Qt::LeftButton);
    EXPECT_EQ(readFile(ini), "[Flags]\nViewFlag=1\n");

    QStringList refused;
    kiri::test::answerNextModal([&](QWidget* modal) {
        auto* setup = qobject_cast<kiri::viewers::CViewerSetupDlg*>(modal);
        ASSERT_NE(setup, nullptr);
        EXPECT_EQ(setup->windowTitle(), QStringLiteral("KIRI ﾋﾞｭﾜｰｾｯﾄｱｯﾌﾟ"));
        auto* tab = setup->findChild<QLineEdit*>("IDC_TABSIZE");
        EXPECT_EQ(tab->text(), QStringLiteral("4"));
        // 0 and 17 lie just outside the allowed range, and "x" is no number. The box must stay
        // open after each refusal.
        for (const char* wrong : {"0", "17", "x"}) {
            tab->setText(QString::fromLatin1(wrong));
            // Each OK raises a message box from within the settings dialog, so a new answer is
            // queued before every click.
            kiri::test::answerNextModal([&](QWidget* box) {
                refused.append(box->objectName());
                qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
            });
            setup->findChild<QPushButton*>("IDOK")->click();
            EXPECT_TRUE(setup->isVisible()) << wrong;
        }
        tab->setText(QStringLiteral("16"));
        kiri::test::answerNextModal([](QWidget* colors) {
            auto* dialog = qobject_cast<QColorDialog*>(colors);
            ASSERT_NE(dialog, nullptr);
            dialog->setCurrentColor(QColor(0, 0, 255));
            dialog->accept();
        });
        setup->findChild<QPushButton*>("IDC_BCOLOR")->click();
        setup->findChild<QPushButton*>("IDOK")->click();
    });
    viewer.dialog->findChild<QAction*>("ID_32802")->trigger();
    EXPECT_EQ(refused, QStringList(3, QStringLiteral("TabSizeRange")));
    EXPECT_EQ(viewer.dialog->Look().TabSize, 16);
    // Blue is the high byte here, so QColor(0, 0, 255) is stored as 0xFF0000, written to the file
    // as 16711680.
    EXPECT_EQ(viewer.dialog->Look().BackColor, 0xFF0000u);
    EXPECT_EQ(viewer.edit()->palette().color(QPalette::Base), QColor(0, 0, 255));
    EXPECT_DOUBLE_EQ(viewer.edit()->tabStopDistance(),
                     16 * QFontMetricsF(viewer.edit()->font()).averageCharWidth());
    // The existing section is kept and the new one follows after a blank line. All five values are
    // written, including those left at their defaults.
    EXPECT_EQ(readFile(ini), "[Flags]\nViewFlag=1\n\n[ViewOption]\nTabSize=16\n"
                             "BackColor=16711680\nTextColor=0\nFontSize=0\nFontName=\n");
    EXPECT_EQ(viewer.dialog->focusWidget(), viewer.edit());
}

TEST(CViewerDlg, SetupHelpOpensTopic47000) {
    // The dialog is shown without being run modally, so the button can be clicked directly and no
    // queued answer is needed.
    kiri::viewers::CViewerSetupDlg setup(kiri::app::ViewOption{});
    setup.show();
    setup.findChild<QPushButton*>("IDC_HELP")->click();
    ASSERT_NE(kiri::dialogs::HelpWindow::existing(), nullptr);
    EXPECT_TRUE(kiri::dialogs::HelpWindow::existing()->source().toString().endsWith(
        QStringLiteral("47000.html")));
    kiri::dialogs::HelpWindow::closeHelp();
}
