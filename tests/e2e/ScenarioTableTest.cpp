// The program as a user drives it: the window CArchiverApp runs, its real
// prompts, dialogs and archiver library, real archives and files, and
// nothing but clicks and keys. One row per thing a user does; each row
// starts from the same directory:
//
//   files/      m.txt k.aaa x/b.zzz a/z.mmm メモ.txt (dated 4, 2, 3, 1, 5 Jan 2020)
//   arc.lzh     those five with their paths, in that order
//   他の書庫.lzh  o.txt
//   pick/       new1.txt new2.txt, files to pack
//   out/        empty, where extractions go

#include "app/ArchiverLibraryImpl.h"
#include "contents/ContentsList.h"
#include "contents/ContentsListModel.h"
#include "dialogs/HelpWindow.h"
#include "e2e/Scenario.h"
#include "e2e/UserDriver.h"
#include "lha/CommandInterpreter.h"
#include "mainwnd/CButtonMainDlg.h"
#include "mainwnd/CMenuMainDlg.h"
#include "startup/CArchiverApp.h"
#include "support/Files.h"
#include "support/QtTestEnvironment.h"
#include "support/TempDir.h"
#include "widgets/Panel3D.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <QWindow>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kiri::e2e {
namespace {

// gtest wants environments registered before the tests start to run, so this happens while statics
// are initialised. gtest owns the object and deletes it; the variable only gives the call a place
// at namespace scope.
const auto* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

using Box = QMessageBox;
using mainwnd::CButtonMainDlg;

// SetUp writes these texts and the rows expect them back. Each one differs from the others, so a
// member extracted under the wrong name fails on its content. This one ends in a newline, so text
// typed at the end of the viewer becomes a line of its own and the row expects M followed by the
// typed text.
const std::string M = "text m\n";
const std::string K = "data k\n";
const std::string B = "data b\n";
const std::string Z = "data z\n";
const std::string J = "メモの中身\n";
const std::string Old = "old\n";
const std::string New1 = "new one\n";
const std::string New2 = "new two\n";

// arc.lzh in archive order.
const QStringList Members = {"m.txt", "k.aaa", "x/b.zzz", "a/z.mmm", "メモ.txt"};
// Sorted by name: by the whole line, whose first column marks the entries
// below a directory.
const QStringList ByName = {"k.aaa", "m.txt", "メモ.txt", "x/b.zzz", "a/z.mmm"};
// Everything extracted without directories.
const std::map<std::string, std::string> AllExtracted = {
    {"m.txt", M}, {"k.aaa", K}, {"b.zzz", B}, {"z.mmm", Z}, {"メモ.txt", J}};

// Qt takes the bytes of the path as UTF-8, which keeps the Japanese file names of the fixture
// intact.
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// A list as one line, for readable failures.
std::string joined(const QStringList& list) {
    // Order counts in the joined text. Members of an archive are therefore sorted on both sides
    // before they are compared, while the entries shown in the window are compared as they stand.
    return list.join(QStringLiteral(" | ")).toStdString();
}

// Works on its own copy, so the shared Members list stays whole. A name that is not in the list
// changes nothing, so a misspelt one would leave the full list as the expectation.
QStringList without(QStringList list, const QString& gone) {
    list.removeAll(gone);
    return list;
}

QStringList reversed(const QStringList& list) {
    return QStringList(list.rbegin(), list.rend());
}

// --- steps that several rows share

Step Extracted(int count) {
    // The count is part of the expected text, so Extracted(3) also states how many files were
    // written. Rows in which nothing gets extracted, such as OverwriteNo and OverwriteCancel,
    // leave this step out.
    return AnswerBox(QStringLiteral("%1個のファイルを解凍しました。").arg(count), Box::Ok);
}

Step Packed(int count) {
    return AnswerBox(QStringLiteral("%1個のファイルを圧縮しました。").arg(count), Box::Ok);
}

Step SaveQuestion(QMessageBox::StandardButton button) {
    // The name is the one a new archive carries until it is saved, so this fits only after
    // PackNewArchive. In the rows Yes leads on to a file dialog for the target, No closes without
    // a file, and Cancel leaves the window open with its entry.
    return AnswerBox(QStringLiteral("'newfile.lzh'は更新されています。保存しますか？"), button);
}

Step Overwrite(const char* button) {
    // The buttons as the rows use them: IDC_COMMAND3D1 overwrites this file, 3D2 this and all
    // later ones, 3D3 keeps the old file, 3D4 stops the extraction, and 3D5 goes on to CRenameDlg,
    // which needs a step of its own.
    return Answer(QStringLiteral("COverwriteDlg"), {Click(QString::fromLatin1(button))});
}

Steps Sort(Steps choices) {
    // The confirming button must come after the choices, as it closes the dialog. A row that
    // leaves the dialog some other way, such as with Esc, has to spell out its steps.
    choices.push_back(Click(QStringLiteral("IDC_COMMAND3D1")));
    // These are two steps for the main window's list. The choices are nested in the second and act
    // on the dialog, not on the window.
    return {Click(QStringLiteral("IDC_SORT")), Answer(QStringLiteral("CSortDlg"), choices)};
}

// Joins shared steps with a row's own. The first list is taken by value, so the PackNewArchive
// constant is not altered. A bare braced list cannot be an operand of +, which is why the rows
// write Steps{...} on the right.
Steps operator+(Steps first, const Steps& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Packs pick/new1.txt into newfile.lzh, with no archive open.
const Steps PackNewArchive = {Click("IDC_PACK"), ChooseFile("@/pick/new1.txt"), Packed(1)};

// --- checks of what the window shows

QString helpShowing(CButtonMainDlg& window) {
    // Like the checks after it, this returns an empty string when all is as wanted and otherwise a
    // sentence on what was found instead. There may be no help window at all, so the pointer is
    // tested before anything is asked of it.
    const dialogs::HelpWindow* help = dialogs::HelpWindow::existing();
    if (!help || !help->isVisible()) {
        return QStringLiteral("no help window is shown");
    }
    if (help->source() != dialogs::HelpWindow::contentsUrl()) {
        return QStringLiteral("the help shows %1").arg(help->source().toString());
    }
    // Opening the help must not end the window it was opened from.
    if (window.hasEnded()) {
        return QStringLiteral("the main window has ended");
    }
    return {};
}

// The page of the contents' first link, the file dialog's topic.
QString helpShowsFileSelection(CButtonMainDlg&) {
    const dialogs::HelpWindow* help = dialogs::HelpWindow::existing();
    // The row reaches this page with one Tab and Return on the contents page. If another link
    // becomes the first one there, the topic expected here has to change with it.
    const QUrl page = dialogs::HelpWindow::topicUrl(dialogs::HelpWindow::FileSelectionTopic);
    if (!help || help->source() != page) {
        return QStringLiteral("the help shows %1")
            .arg(help ? help->source().toString() : QStringLiteral("nothing"));
    }
    return {};
}

QString helpFocused(CButtonMainDlg&) {
    const dialogs::HelpWindow* help = dialogs::HelpWindow::existing();
    const QWindow* focus = QGuiApplication::focusWindow();
    // Focus is tracked per QWindow, so the help widget is compared through its window handle. That
    // handle can be null before the native window exists; testing focus first keeps two null
    // pointers from counting as a match.
    if (!help || !focus || focus != help->windowHandle()) {
        return QStringLiteral("the keyboard focus is with %1")
            .arg(focus ? focus->title() : QStringLiteral("no window"));
    }
    return {};
}

QString helpClosedWindowOpen(CButtonMainDlg& window) {
    const dialogs::HelpWindow* help = dialogs::HelpWindow::existing();
    // Either state counts as closed: the help window no longer exists, or it exists but is hidden.
    if (help && help->isVisible()) {
        return QStringLiteral("the help window is still shown");
    }
    // Esc closes the main window too when that has the focus, so this shows that the key went to
    // the help window alone.
    if (window.hasEnded() || !window.isVisible()) {
        return QStringLiteral("the main window closed instead");
    }
    return {};
}

QString allMarked(CButtonMainDlg& window) {
    // Compared with the five entries of arc.lzh, so the check fits only rows that open that
    // archive. A failure names the count, for example "3 marked".
    const auto marked = window.contents().MarkedCount();
    return marked == Members.size() ? QString() : QStringLiteral("%1 marked").arg(marked);
}

QString menuShown(CButtonMainDlg& window) {
    return window.windowMenu()->isVisible() ? QString() : QStringLiteral("the menu is not shown");
}

QString menuClosedWindowOpen(CButtonMainDlg& window) {
    // The same Esc that closes the menu would end the window if it were passed on, so both are
    // looked at.
    if (window.windowMenu()->isVisible()) {
        return QStringLiteral("the menu is still shown");
    }
    return window.hasEnded() ? QStringLiteral("the main window closed") : QString();
}

QString notOnTop(CButtonMainDlg& window) {
    // The check mark and the real stacking state are separate, and in the button window neither
    // may change. The menu window differs: there the mark is set at once, which
    // markedForTheNextMinimise expects.
    if (window.alwaysOnTopChecked() || window.isTopmost()) {
        return QStringLiteral("the window was put on top although it is not minimised");
    }
    return {};
}

// The menu window's command, chosen while restored: only its mark flips,
// for the next minimise.
QString markedForTheNextMinimise(mainwnd::MainWindowBase& window) {
    // Checks that take a MainWindowBase are handed to ExpectIn and work in either kind of window.
    // Those that take a CButtonMainDlg are handed to Expect.
    if (!window.alwaysOnTopChecked()) {
        return QStringLiteral("the command has no check mark");
    }
    return window.isTopmost() ? QStringLiteral("the restored window was put on top") : QString();
}

QString versionShown(CButtonMainDlg&) {
    // Has to run as a step inside the answer to CAboutDlg, while that dialog is still the active
    // modal widget. With no dialog, or one without the panel, the lookup gives null and the check
    // fails with a description.
    const QWidget* about = QApplication::activeModalWidget();
    const auto* panel = about ? about->findChild<const widgets::Panel3D*>("IDC_VERNO") : nullptr;
    if (!panel) {
        return QStringLiteral("%1 has no version panel").arg(DescribeWindow(about));
    }
    const QString caption = panel->caption();
    // The version is joined to the text by the preprocessor's literal concatenation, so
    // KIRI_VERSION must be a string literal.
    return caption == QStringLiteral("Ver " KIRI_VERSION)
               ? QString()
               : QStringLiteral("the version panel reads \"%1\"").arg(caption);
}

// The user's mimeapps.list names the viewer for ".aaa" files, under a MIME
// type of ours: the scenario's MIME database knows no extension.
QString viewerOpensAaaFiles(CButtonMainDlg&) {
    // SetUp points both variables into the row's temporary directory, so the files read here are
    // the ones this run wrote and not the user's own.
    const fs::path config = qEnvironmentVariable("XDG_CONFIG_HOME").toStdString();
    const fs::path data = qEnvironmentVariable("XDG_DATA_HOME").toStdString();
    const fs::path list = config / "mimeapps.list";
    const std::string text = fs::exists(list) ? test::readFile(list) : std::string("(none)");
    // The whole text is compared, so a second association or a leftover section fails as well. The
    // file does not exist before the row starts, so "(none)" in the message means that nothing was
    // written.
    if (text != "[Default Applications]\napplication/x-kiri-ext-aaa=viewer.desktop;\n") {
        return QStringLiteral("mimeapps.list reads: %1").arg(QString::fromStdString(text));
    }
    // The association names a MIME type that the system does not know. Without this package file
    // nothing would tie the ".aaa" extension to that type, and the line in mimeapps.list would
    // have no effect.
    if (!fs::exists(data / "mime/packages/kiri-ext-aaa.xml")) {
        return QStringLiteral("no MIME type was defined for .aaa");
    }
    return {};
}

QString directoryBoxShown(CButtonMainDlg& window) {
    // isHidden looks at the widget's own state, so the answer does not depend on whether its
    // parents are on screen.
    if (window.directoryBox()->isHidden()) {
        return QStringLiteral("the directory box is hidden");
    }
    // The box alone is not enough: the setting behind it must have changed too.
    return window.settings().SubDirFlag == 1 ? QString() : QStringLiteral("SubDirFlag is not 1");
}

QString menuTypeWaitsForNextStart(CButtonMainDlg& window) {
    // Changing the menu type must not close or replace the running window; the new value is only
    // stored.
    if (window.hasEnded() || !window.isVisible()) {
        return QStringLiteral("the main window closed");
    }
    // 0 asks for the menu window, as in MenuWindowSettings. Here it must already be in the
    // settings while the button window is still the one running.
    return window.settings().MenuType == 0
               ? QString()
               : QStringLiteral("MenuType is %1").arg(window.settings().MenuType);
}

// KIRI.INI asking for the menu window.
const std::map<std::string, std::string> MenuWindowSettings = {
    {"config/kiri/KIRI.INI",
     "[IniNew]\nNewFlag=Yes\n[Flags]\nMenuType=0\nUnpackFlag=1\nEndFlag=1\nFontFlag=1\n"
     "ViewFlag=1\n"}};

// The help window shows `url`, over a main window still running.
QString helpShows(const QUrl& url, mainwnd::MainWindowBase& window) {
    // Like helpShowing, but for any page and for both kinds of main window.
    const dialogs::HelpWindow* help = dialogs::HelpWindow::existing();
    if (!help || !help->isVisible()) {
        return QStringLiteral("no help window is shown");
    }
    if (help->source() != url) {
        return QStringLiteral("the help shows %1").arg(help->source().toString());
    }
    return window.hasEnded() ? QStringLiteral("the main window has ended") : QString();
}

QString menuWindowRuns(mainwnd::MainWindowBase& window) {
    // The cast gives null for any other class, and the message then names the class that did
    // start. Many keys work in both windows, so without this a row could go through in the wrong
    // one unnoticed.
    return qobject_cast<mainwnd::CMenuMainDlg*>(&window)
               ? QString()
               : QStringLiteral("%1 runs").arg(window.metaObject()->className());
}

// Builds the whole table, one brace group per row: name, setup, steps, outcome. The name becomes
// part of the test's name, so it must be unique and hold only letters, digits and underscores. An
// outcome is checked only as far as it is written down: archives, trees and shown entries that are
// left out are not compared. Whether the window ended is compared in each row, so a row whose
// steps close it must say .ended = true.
std::vector<Scenario> Scenarios() {
    // "@/" stands for the row's temporary directory. As the first item of a setup this opens the
    // archive from the command line; an empty setup starts with no archive.
    const QString arc = QStringLiteral("@/arc.lzh");
    // A tree lists all that its directory holds, so {"out", {}} states that nothing was extracted.
    // Example: ExtractCtrlClickedEntries marks m.txt and a/z.mmm, and out must then hold exactly
    // m.txt and z.mmm, because extraction drops the directories. An archive lists all its members,
    // and std::nullopt means that the file must not exist. Dialogs opened from within another
    // dialog are answered by later steps of the outer list, as ViewerFindPrintAndSetup does.
    return {
        // Opening an archive.
        {"OpenFromTheCommandLine", {arc}, {}, {.shown = Members}},
        // A damaged archive (its last member cut short): what could be read,
        // after a warning.
        {"OpenADamagedArchive",
         {},
         {Click("IDC_FILEOPEN"), ChooseFile("@/cut.lzh"),
          AnswerBox("は壊れています。読み取れた部分だけを表示します。", Box::Ok)},
         {.shown = Members}},
        {"OpenThroughTheOpenButton",
         {},
         {Click("IDC_FILEOPEN"), ChooseFile(arc)},
         {.shown = Members}},
        {"OpenAJapaneseNameTypedInTheOpenDialog",
         {},
         {Click("IDC_FILEOPEN"), ChooseFile("@/他の書庫.lzh")},
         {.shown = QStringList{"o.txt"}}},

        // Marking, then extracting into the directory chosen in its dialog.
        {"ExtractAClickedEntry",
         {arc},
         {ClickEntry("k.aaa"), Click("IDC_UNPACK"), ChooseDirectory("@/out"), Extracted(1)},
         {.trees = {{"out", {{"k.aaa", K}}}}}},
        {"ExtractCtrlClickedEntries",
         {arc},
         {ClickEntry("m.txt"), ClickEntry("a/z.mmm", Qt::ControlModifier), Click("IDC_UNPACK"),
          ChooseDirectory("@/out"), Extracted(2)},
         {.trees = {{"out", {{"m.txt", M}, {"z.mmm", Z}}}}}},
        {"ExtractAShiftClickedRange",
         {arc},
         {ClickEntry("k.aaa"), ClickEntry("a/z.mmm", Qt::ShiftModifier), Click("IDC_UNPACK"),
          ChooseDirectory("@/out"), Extracted(3)},
         {.trees = {{"out", {{"k.aaa", K}, {"b.zzz", B}, {"z.mmm", Z}}}}}},
        {"ExtractEverythingMarkedWithMarkAll",
         {arc},
         {Click("IDC_SELALL"), Click("IDC_UNPACK"), ChooseDirectory("@/out"), Extracted(5)},
         {.trees = {{"out", AllExtracted}}}},
        {"AccessKeysMarkAllAndExtract",
         {arc},
         {Key(Qt::Key_A, Qt::AltModifier), Expect("every entry marked", allMarked),
          Key(Qt::Key_E, Qt::AltModifier), ChooseDirectory("@/out"), Extracted(5)},
         {.trees = {{"out", AllExtracted}}}},
        {"ExtractIntoADirectoryMadeInTheDialog",
         {arc},
         {ClickEntry("m.txt"), Click("IDC_UNPACK"), ChooseDirectory("@/made here"),
          AnswerBox("は存在しません。\n作成しますか？", Box::Yes), Extracted(1)},
         {.trees = {{"made here", {{"m.txt", M}}}}}},
        {"ExtractCancelledInTheDirectoryDialog",
         {arc},
         {ClickEntry("m.txt"), Click("IDC_UNPACK"),
          Answer("CDirSelectDlg", {Type("@/out"), Click("IDCANCEL")})},
         {.trees = {{"out", {}}}}},

        // Each answer of the overwrite dialog.
        {"OverwriteYes",
         {arc, {{"out/m.txt", Old}}},
         {ClickEntry("m.txt"), Click("IDC_UNPACK"), ChooseDirectory("@/out"),
          Overwrite("IDC_COMMAND3D1"), Extracted(1)},
         {.trees = {{"out", {{"m.txt", M}}}}}},
        {"OverwriteNo",
         {arc, {{"out/m.txt", Old}}},
         {ClickEntry("m.txt"), Click("IDC_UNPACK"), ChooseDirectory("@/out"),
          Overwrite("IDC_COMMAND3D3")},
         {.trees = {{"out", {{"m.txt", Old}}}}}},
        {"OverwriteRename",
         {arc, {{"out/m.txt", Old}}},
         {ClickEntry("m.txt"), Click("IDC_UNPACK"), ChooseDirectory("@/out"),
          Overwrite("IDC_COMMAND3D5"),
          Answer("CRenameDlg", {Type("renamed.txt"), Key(Qt::Key_Return)}), Extracted(1)},
         {.trees = {{"out", {{"m.txt", Old}, {"renamed.txt", M}}}}}},
        {"OverwriteAll",
         {arc, {{"out/m.txt", Old}, {"out/k.aaa", Old}}},
         {ClickEntry("m.txt"), ClickEntry("k.aaa", Qt::ControlModifier), Click("IDC_UNPACK"),
          ChooseDirectory("@/out"), Overwrite("IDC_COMMAND3D2"), Extracted(2)},
         {.trees = {{"out", {{"m.txt", M}, {"k.aaa", K}}}}}},
        {"OverwriteCancel",
         {arc, {{"out/m.txt", Old}, {"out/k.aaa", Old}}},
         {ClickEntry("m.txt"), ClickEntry("k.aaa", Qt::ControlModifier), Click("IDC_UNPACK"),
          ChooseDirectory("@/out"), Overwrite("IDC_COMMAND3D4")},
         {.trees = {{"out", {{"m.txt", Old}, {"k.aaa", Old}}}}}},

        // Packing through the file dialog.
        {"PackIntoTheOpenArchive",
         {arc},
         {Click("IDC_PACK"), ChooseFile("@/pick/new1.txt"), Packed(1)},
         {.archives = {{arc, Members + QStringList{"new1.txt"}}},
          .trees = {{"pick", {{"new1.txt", New1}, {"new2.txt", New2}}}},
          .shown = Members + QStringList{"new1.txt"}}},

        // Packing while another program changes the archive: the window says
        // it waits, and 中止 gives the change up.
        {"PackWaitingForAnotherChangeGivenUp",
         {arc, {}, arc},
         {Click("IDC_PACK"), ChooseFile("@/pick/new1.txt"),
          Answer("ArchiveLockWaitDlg", {Click("IDC_ABORT")}),
          AnswerBox("この書庫は他の処理が変更中です", Box::Ok)},
         {.archives = {{arc, Members}}, .shown = Members}},

        // Viewing: the built-in text viewer, an edit, and the question that
        // puts it back when the window closes.
        {"ViewEditAndPutBackOnClosing",
         {arc},
         {ClickEntry("m.txt"), Click("IDC_VIEW"),
          Answer("CViewerDlg",
                 {Key(Qt::Key_End, Qt::ControlModifier), Type("追記"), Click("IDC_END")}),
          Key(Qt::Key_Escape), Answer("CUpdateConfirmDlg", {Click("IDC_COMMAND3D1")})},
         {.archives = {{arc, Members, {{"m.txt", M + "追記"}}}}, .ended = true}},
        {"ViewWithShiftEnterAndLeaveUnchanged",
         {arc},
         {ClickEntry("k.aaa"), Key(Qt::Key_Return, Qt::ShiftModifier),
          Answer("CViewerDlg", {Click("IDC_END")}), Key(Qt::Key_Escape)},
         {.archives = {{arc, Members, {{"k.aaa", K}}}}, .ended = true}},
        // Running: no application is associated here, so the text viewer.
        // The viewer's own commands: find, print (cancelled), its setup.
        {"ViewerFindPrintAndSetup",
         {arc},
         {ClickEntry("m.txt"), Click("IDC_VIEW"),
          Answer("CViewerDlg",
                 {Click("IDC_FIND"), Click("IDC_PRINT"), Click("IDC_SETUP"), Click("IDC_END")}),
          Answer("CFindDlg", {Type("m"), Click("IDOK")}),
          Answer("QPrintDialog", {Key(Qt::Key_Escape)}),
          Answer("CViewerSetupDlg", {Click("IDCANCEL")})},
         {.archives = {{arc, Members, {{"m.txt", M}}}}, .shown = Members}},
        // The right button released over the list views; a double click runs.
        {"ViewWithTheRightButton",
         {arc},
         {ClickEntry("k.aaa"), RightClick("ContentsList"),
          Answer("CViewerDlg", {Click("IDC_END")})},
         {.archives = {{arc, Members}}, .shown = Members}},
        {"RunWithADoubleClick",
         {arc},
         {DoubleClickEntry("m.txt"), Answer("CViewerDlg", {Click("IDC_END")})},
         {.archives = {{arc, Members}}, .shown = Members}},
        {"ViewAPictureAndAnIcon",
         {QStringLiteral("@/media.lzh")},
         {ClickEntry("pic.bmp"), Click("IDC_VIEW"), Answer("CBmpViewerDlg", {Key(Qt::Key_Escape)}),
          ClickEntry("app.ico"), Click("IDC_VIEW"),
          Answer("CIconViewerDlg", {Key(Qt::Key_Escape)})},
         {.archives = {{QStringLiteral("@/media.lzh"), QStringList{"pic.bmp", "app.ico"}}}}},
        {"RunWithEnterFallsBackToTheViewer",
         {arc},
         {ClickEntry("x/b.zzz"), Key(Qt::Key_Return), Answer("CViewerDlg", {Click("IDC_END")})},
         {.archives = {{arc, Members}}, .shown = Members}},

        // Deleting the marked entries.
        {"DeleteAfterOk",
         {arc},
         {ClickEntry("k.aaa"), Click("IDC_DELETE"),
          AnswerBox("マークしたファイルを削除します", Box::Ok),
          AnswerBox("1個のファイルを削除しました。", Box::Ok)},
         {.archives = {{arc, without(Members, "k.aaa")}}, .shown = without(Members, "k.aaa")}},
        {"DeleteCancelled",
         {arc},
         {ClickEntry("k.aaa"), Click("IDC_DELETE"),
          AnswerBox("マークしたファイルを削除します", Box::Cancel)},
         {.archives = {{arc, Members}}, .shown = Members}},
        {"DeleteEveryEntryRemovesTheArchive",
         {arc},
         {Click("IDC_SELALL"), Click("IDC_DELETE"),
          AnswerBox("マークしたファイルを削除します", Box::Ok),
          AnswerBox("5個のファイルを削除しました。", Box::Ok)},
         {.archives = {{arc, std::nullopt}}, .shown = QStringList{}}},

        // The new archive: packed with nothing open, then saved or not.
        {"NewArchiveSavedBeforeOpeningAnother",
         {},
         PackNewArchive + Steps{Click("IDC_FILEOPEN"), SaveQuestion(Box::Yes),
                                ChooseFile("@/saved.lzh"), ChooseFile("@/他の書庫.lzh")},
         {.archives = {{"@/saved.lzh", QStringList{"new1.txt"}}}, .shown = QStringList{"o.txt"}}},
        {"NewArchiveSavedOverAnExistingFileOnEsc",
         {{}, {{"saved.lzh", Old}}},
         PackNewArchive + Steps{Key(Qt::Key_Escape), SaveQuestion(Box::Yes),
                                ChooseFile("@/saved.lzh"),
                                AnswerBox("同名ファイルがあります。\n上書きしますか？", Box::Yes)},
         {.archives = {{"@/saved.lzh", QStringList{"new1.txt"}}}, .ended = true}},
        {"NewArchiveNotSavedOnEnd",
         {},
         PackNewArchive + Steps{Click("IDC_END"), SaveQuestion(Box::No)},
         {.archives = {{"@/saved.lzh", std::nullopt}}, .ended = true}},
        {"NewArchiveKeptOpenWhenTheSaveQuestionIsCancelled",
         {},
         PackNewArchive + Steps{Key(Qt::Key_Escape), SaveQuestion(Box::Cancel)},
         {.shown = QStringList{"new1.txt"}}},

        // Sorting: each kind of the sort dialog.
        {"SortByName", {arc}, Sort({Click("IDC_OPTION3D1")}), {.shown = ByName}},
        {"SortByNameDescending",
         {arc},
         Sort({Click("IDC_OPTION3D1"), Click("IDC_CHECK3D2")}),
         {.shown = reversed(ByName)}},
        {"SortByExtension",
         {arc},
         Sort({Click("IDC_OPTION3D2")}),
         {.shown = QStringList{"k.aaa", "a/z.mmm", "m.txt", "メモ.txt", "x/b.zzz"}}},
        {"SortByDate",
         {arc},
         Sort({Click("IDC_OPTION3D3")}),
         {.shown = QStringList{"a/z.mmm", "k.aaa", "x/b.zzz", "m.txt", "メモ.txt"}}},
        {"SortByDirectory",
         {arc},
         Sort({Click("IDC_OPTION3D4")}),
         {.shown = QStringList{"k.aaa", "m.txt", "メモ.txt", "a/z.mmm", "x/b.zzz"}}},
        {"SortBackToArchiveOrder",
         {arc},
         Sort({Click("IDC_OPTION3D1")}) + Sort({Click("IDC_OPTION3D5")}),
         {.shown = Members}},
        {"SortDialogLeftWithEsc",
         {arc},
         {Click("IDC_SORT"), Answer("CSortDlg", {Click("IDC_OPTION3D1"), Key(Qt::Key_Escape)})},
         {.shown = Members}},

        // Closing the window.
        {"EscClosesTheWindow", {arc}, {Key(Qt::Key_Escape)}, {.ended = true}},
        {"EndButtonClosesTheWindow", {arc}, {Click("IDC_END")}, {.ended = true}},

        // The help window.
        {"F1OpensTheHelpWhoseLinksTheKeysFollow",
         {arc},
         {Key(Qt::Key_F1), Expect("the help contents", helpShowing),
          Expect("the help window has the keyboard focus", helpFocused), Key(Qt::Key_Tab),
          Key(Qt::Key_Return), Expect("the linked page", helpShowsFileSelection)},
         {.shown = Members}},
        {"EscClosesTheHelp",
         {arc},
         {Key(Qt::Key_F1), Expect("the help window has the keyboard focus", helpFocused),
          Key(Qt::Key_Escape),
          Expect("the help window closed, the main window open", helpClosedWindowOpen)},
         {.shown = Members}},

        // The window menu.
        {"WindowMenuVersionInformation",
         {arc},
         {Key(Qt::Key_F10, Qt::ShiftModifier), Expect("the window menu", menuShown), Key(Qt::Key_A),
          Answer("CAboutDlg", {Expect("the version", versionShown), Key(Qt::Key_Return)})},
         {.shown = Members}},
        {"WindowMenuHelpContents",
         {arc},
         {Key(Qt::Key_F10, Qt::ShiftModifier), Key(Qt::Key_H),
          Expect("the help contents", helpShowing)},
         {.shown = Members}},
        {"WindowMenuAlwaysOnTopLeavesANormalWindowAsItIs",
         {arc},
         {Key(Qt::Key_F10, Qt::ShiftModifier), Key(Qt::Key_T), Expect("not on top", notOnTop)},
         {.shown = Members}},
        {"RightClickOnAButtonOpensTheWindowMenuEscClosesIt",
         {arc},
         {RightClick("IDC_PACK"), Expect("the window menu", menuShown), Key(Qt::Key_Escape),
          Expect("the menu closed, the window open", menuClosedWindowOpen)},
         {.shown = Members}},

        // File associations, from the window menu.
        {"WindowMenuAssociatesTheMarkedEntrysExtension",
         {arc,
          {{"data/applications/viewer.desktop",
            "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\n"}}},
         {ClickEntry("k.aaa"), Key(Qt::Key_F10, Qt::ShiftModifier), Key(Qt::Key_E),
          Answer("CAssociateDlg",
                 {Click("IDC_PROGRAMLIST"), Key(Qt::Key_Down), Click("IDC_COMMAND3D2")}),
          Expect("the viewer opens .aaa files", viewerOpensAaaFiles)},
         {.shown = Members}},

        // The setup dialog.
        {"SetupFromTheWindowMenuShowsEntriesPerSubdirectoryAtOnce",
         {arc},
         {Key(Qt::Key_F10, Qt::ShiftModifier), Key(Qt::Key_O),
          Answer("CSetupDlg", {Click("IDC_FORM6"), Click("ID_OK")}),
          Expect("the directory box", directoryBoxShown)}},
        {"SetupByCtrlOToldThatTheMenuTypeWaitsForTheNextStart",
         {arc},
         {Key(Qt::Key_O, Qt::ControlModifier),
          Answer("CSetupDlg", {Click("IDC_MENU2"), Click("ID_OK")}),
          AnswerBox("メニューの変更は次回起動時に有効になります", QMessageBox::Ok),
          Expect("the button window runs on", menuTypeWaitsForNextStart)},
         {.shown = Members}},

        // The menu window (MenuType=0) through its menus and tool buttons, and
        // the Ctrl accelerators in both windows.
        {"MenuWindowOpensThroughItsFileMenu",
         {.files = MenuWindowSettings},
         {ExpectIn("the menu window runs", menuWindowRuns), Key(Qt::Key_F, Qt::AltModifier),
          Key(Qt::Key_O), ChooseFile(arc)},
         {.shown = Members}},
        {"MenuWindowExtractsThroughItsEditMenu",
         {arc, MenuWindowSettings},
         {ClickEntry("k.aaa"), Key(Qt::Key_R, Qt::AltModifier), Key(Qt::Key_E),
          ChooseDirectory("@/out"), Extracted(1)},
         {.trees = {{"out", {{"k.aaa", K}}}}}},
        {"MenuWindowDeletesThroughItsEditMenu",
         {arc, MenuWindowSettings},
         {ClickEntry("k.aaa"), Key(Qt::Key_R, Qt::AltModifier), Key(Qt::Key_D),
          AnswerBox("マークしたファイルを削除します", Box::Ok),
          AnswerBox("1個のファイルを削除しました。", Box::Ok)},
         {.archives = {{arc, without(Members, "k.aaa")}}, .shown = without(Members, "k.aaa")}},
        {"MenuWindowToolButtonsMarkAllAndExtract",
         {arc, MenuWindowSettings},
         {Click("SELALL"), Click("UNPACK"), ChooseDirectory("@/out"), Extracted(5)},
         {.trees = {{"out", AllExtracted}}}},
        {"MenuWindowEndsFromItsFileMenu",
         {arc, MenuWindowSettings},
         {Key(Qt::Key_F, Qt::AltModifier), Key(Qt::Key_X)},
         {.ended = true}},
        {"MenuWindowPacksThroughItsEditMenu",
         {arc, MenuWindowSettings},
         {Key(Qt::Key_R, Qt::AltModifier), Key(Qt::Key_P), ChooseFile("@/pick/new1.txt"),
          Packed(1)},
         {.archives = {{arc, Members + QStringList{"new1.txt"}}},
          .shown = Members + QStringList{"new1.txt"}}},
        {"MenuWindowViewsThroughItsEditMenu",
         {arc, MenuWindowSettings},
         {ClickEntry("m.txt"), Key(Qt::Key_R, Qt::AltModifier), Key(Qt::Key_V),
          Answer("CViewerDlg", {Click("IDC_END")})},
         {.archives = {{arc, Members, {{"m.txt", M}}}}, .shown = Members}},
        // No application is associated here: the run falls back to the viewer.
        {"MenuWindowRunsByAssociation",
         {arc, MenuWindowSettings},
         {ClickEntry("x/b.zzz"), Key(Qt::Key_L, Qt::AltModifier), Key(Qt::Key_G),
          Answer("CViewerDlg", {Click("IDC_END")})},
         {.archives = {{arc, Members}}, .shown = Members}},
        {"MenuWindowSortsThroughItsSortMenu",
         {arc, MenuWindowSettings},
         {Key(Qt::Key_S, Qt::AltModifier), Key(Qt::Key_S),
          Answer("CSortDlg", {Click("IDC_OPTION3D1"), Click("IDC_COMMAND3D1")})},
         {.shown = ByName}},
        {"MenuWindowOpensTheAssociationAndSetupDialogs",
         {arc, MenuWindowSettings},
         {Key(Qt::Key_L, Qt::AltModifier), Key(Qt::Key_K),
          Answer("CAssociateDlg", {Click("IDC_COMMAND3D4")}), Key(Qt::Key_O, Qt::AltModifier),
          Key(Qt::Key_O), Answer("CSetupDlg", {Click("ID_CANCEL")}),
          ExpectIn("the menu window runs", menuWindowRuns)},
         {.shown = Members}},
        {"MenuWindowVersionAndHelpContents",
         {arc, MenuWindowSettings},
         {Key(Qt::Key_H, Qt::AltModifier), Key(Qt::Key_V),
          Answer("CAboutDlg", {Key(Qt::Key_Return)}), Key(Qt::Key_H, Qt::AltModifier),
          Key(Qt::Key_I),
          ExpectIn("the help contents",
                   [](mainwnd::MainWindowBase& window) {
                       // A check receives only the window, so the lambda adds the page to compare
                       // with.
                       return helpShows(dialogs::HelpWindow::contentsUrl(), window);
                   })},
         {.shown = Members}},
        {"MenuWindowHelpOnHelp",
         {arc, MenuWindowSettings},
         {Key(Qt::Key_H, Qt::AltModifier), Key(Qt::Key_S),
          ExpectIn("the page on using the help",
                   [](mainwnd::MainWindowBase& window) {
                       return helpShows(dialogs::HelpWindow::usingHelpUrl(), window);
                   })},
         {.shown = Members}},
        {"MenuWindowsWindowMenuMarksAlwaysOnTopForTheNextMinimise",
         {arc, MenuWindowSettings},
         {Key(Qt::Key_F10, Qt::ShiftModifier), Key(Qt::Key_T),
          ExpectIn("the menu window runs", menuWindowRuns),
          ExpectIn("marked, not on top", markedForTheNextMinimise)},
         {.shown = Members}},
        {"CtrlAAndCtrlEExtractInTheButtonWindow",
         {arc},
         {Key(Qt::Key_A, Qt::ControlModifier), Key(Qt::Key_E, Qt::ControlModifier),
          ChooseDirectory("@/out"), Extracted(5)},
         {.trees = {{"out", AllExtracted}}}},
        {"CtrlAAndCtrlEExtractInTheMenuWindow",
         {arc, MenuWindowSettings},
         {Key(Qt::Key_A, Qt::ControlModifier), Key(Qt::Key_E, Qt::ControlModifier),
          ChooseDirectory("@/out"), Extracted(5)},
         {.trees = {{"out", AllExtracted}}}},
        {"CtrlDDeletesInTheMenuWindow",
         {arc, MenuWindowSettings},
         {ClickEntry("k.aaa"), Key(Qt::Key_D, Qt::ControlModifier),
          AnswerBox("マークしたファイルを削除します", Box::Ok),
          AnswerBox("1個のファイルを削除しました。", Box::Ok)},
         {.archives = {{arc, without(Members, "k.aaa")}}}},
        // Ctrl+V views from the list; inside the viewer it pastes (the text
        // copied there doubles) and the edit goes back at the close.
        {"CtrlVInTheViewerPastesRatherThanViewing",
         {arc},
         {ClickEntry("m.txt"), Key(Qt::Key_V, Qt::ControlModifier),
          Answer("CViewerDlg",
                 {Key(Qt::Key_A, Qt::ControlModifier), Key(Qt::Key_C, Qt::ControlModifier),
                  Key(Qt::Key_End, Qt::ControlModifier), Key(Qt::Key_V, Qt::ControlModifier),
                  Click("IDC_END")}),
          Key(Qt::Key_Escape), Answer("CUpdateConfirmDlg", {Click("IDC_COMMAND3D1")})},
         {.archives = {{arc, Members, {{"m.txt", M + M}}}}, .ended = true}},

        // The list's click selection that dragging out relies on.
        {"ShiftClickBeforeAnyClickMarksOnlyThatEntry",
         {arc},
         {ClickEntry("k.aaa", Qt::ShiftModifier), Click("IDC_DELETE"),
          AnswerBox("マークしたファイルを削除します", Box::Ok),
          AnswerBox("1個のファイルを削除しました。", Box::Ok)},
         {.archives = {{arc, without(Members, "k.aaa")}}, .shown = without(Members, "k.aaa")}},
        {"ClickOnAMarkedEntryKeepsOnlyIt",
         {arc},
         {Click("IDC_SELALL"), ClickEntry("k.aaa"), Click("IDC_DELETE"),
          AnswerBox("マークしたファイルを削除します", Box::Ok),
          AnswerBox("1個のファイルを削除しました。", Box::Ok)},
         {.archives = {{arc, without(Members, "k.aaa")}}, .shown = without(Members, "k.aaa")}},
        {"CtrlClickOnAMarkedEntryUnmarksIt",
         {arc},
         {Click("IDC_SELALL"), ClickEntry("k.aaa", Qt::ControlModifier), Click("IDC_DELETE"),
          AnswerBox("マークしたファイルを削除します", Box::Ok),
          AnswerBox("4個のファイルを削除しました。", Box::Ok)},
         {.archives = {{arc, QStringList{"k.aaa"}}}, .shown = QStringList{"k.aaa"}}},
    };
}

// The members of an archive as the library lists them.
QStringList membersOf(const fs::path& archive) {
    lha::Session session;
    // The path is quoted because it may contain blanks. The status is not looked at: a listing
    // that failed has no dashed lines, gives no members, and then differs from what the row
    // expects.
    const auto listed = lha::runCommand(session, "l -x \"" + archive.string() + "\"");
    QStringList members;
    bool inside = false;
    for (const QString& line : QString::fromStdString(listed.output).split(u'\n')) {
        // The listing frames its entries with two dashed lines. The first switches collecting on
        // and the second switches it off, so the headings above and the totals below are not taken
        // for members.
        if (line.startsWith(QStringLiteral("----"))) {
            inside = !inside;
        } else if (inside && !line.isEmpty() && !line.startsWith(u' ')) {
            members << line;
        }
    }
    // Callers compare sets of names, not the order in the archive, and sort their own list the
    // same way.
    members.sort();
    return members;
}

} // namespace

// A row is named by its name in the test's output.
void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

namespace {

// Gives each row a fresh temporary directory with the same files and archives, so that no row sees
// what another changed. SetUp builds the directory and takes the lock if the row asks for one, the
// test body runs the program on it, and TearDown lets the lock go.
class ScenarioTableTest : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override {
        // Settings and file associations of the program land inside the row's directory. The
        // variables belong to the whole process, so they are set again for each row, before the
        // program is created.
        qputenv("XDG_CONFIG_HOME", Q(temp / "config").toUtf8());
        qputenv("XDG_DATA_HOME", Q(temp / "data").toUtf8());
        // No application of the machine's is associated with anything here.
        qputenv("XDG_DATA_DIRS", Q(temp / "data-dirs").toUtf8());
        // Left unset, this would fall back to the system's own configuration directories. The
        // directory named here is not created, so nothing is found in it.
        qputenv("XDG_CONFIG_DIRS", Q(temp / "config-dirs").toUtf8());
        fs::create_directories(temp / "tmp");
        // Must exist beforehand: choosing a directory that does not exist brings up the question
        // whether to make it, which only ExtractIntoADirectoryMadeInTheDialog answers.
        fs::create_directories(temp / "out");
        test::makeTree(temp / "files", {{"m.txt", M},
                                        {"k.aaa", K},
                                        {"x/b.zzz", B},
                                        {"a/z.mmm", Z},
                                        {"メモ.txt", J},
                                        {"o.txt", "other\n"}});
        const std::pair<const char*, int> days[] = {
            {"m.txt", 4}, {"k.aaa", 2}, {"x/b.zzz", 3}, {"a/z.mmm", 1}, {"メモ.txt", 5}};
        for (const auto& [name, day] : days) {
            // The base is midnight UTC on 1 January 2020. For m.txt, day 4, this gives 1577836800
            // + 3 * 86400 + 43200 = 1578139200, noon on 4 January. Noon keeps the date the same in
            // time zones less than twelve hours from UTC. The times must be set before the
            // archives are made, because the archives record them and SortByDate expects the order
            // of days 1 to 5.
            test::setFileTime(temp / "files" / name, 1577836800 + (day - 1) * 86400 + 43200);
        }
        test::makeTree(temp / "pick", {{"new1.txt", New1}, {"new2.txt", New2}});
        // The files are named in the order of Members, which rows compare with the list as shown.
        // The names keep their directories here, so x/b.zzz is stored under that path.
        make("a -x \"" + (temp / "arc.lzh").string() + "\" m.txt k.aaa x/b.zzz a/z.mmm メモ.txt");
        make("a \"" + (temp / "他の書庫.lzh").string() + "\" o.txt");
        // A picture and an icon, for their viewers.
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(Q(temp / "files" / "pic.bmp"), "BMP"));
        // Scaling without an aspect mode stretches 16 by 12 to exactly 16 by 16, a square icon. A
        // missing image format shows up as a failed save and stops the row here.
        ASSERT_TRUE(picture.scaled(16, 16).save(Q(temp / "files" / "app.ico"), "ICO"));
        make("a \"" + (temp / "media.lzh").string() + "\" pic.bmp app.ico");
        // arc.lzh cut inside its last member: a damaged archive.
        const std::string whole = test::readFile(temp / "arc.lzh");
        // Eight bytes off the end damage the last member's data but leave its header in place, so
        // all five names can still be read. That is why OpenADamagedArchive expects the full
        // Members list after its warning.
        test::writeFile(temp / "cut.lzh", whole.substr(0, whole.size() - 8));
        // The row's own files come after the common ones, so they can add to them or replace them:
        // out/m.txt for the overwrite rows, or the KIRI.INI that the program reads when it starts.
        for (const auto& [path, content] : GetParam().setup.files) {
            test::writeFile(temp / path, content);
        }
        if (!GetParam().setup.heldArchive.isEmpty()) {
            // flock locks belong to the open file and not to the process, so this descriptor shuts
            // out the program under test although both run in one process. O_CLOEXEC keeps a
            // started child from inheriting the descriptor and holding the lock beyond the row.
            holder =
                ::open((temp / at(GetParam().setup.heldArchive)).c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(holder, 0);
            // Taken last, after the archives are complete, and held until TearDown. A fatal
            // failure in SetUp keeps gtest from running the test body.
            ASSERT_EQ(flock(holder, LOCK_EX), 0);
        }
    }

    void TearDown() override {
        // Closing the only descriptor also releases the lock. Rows without a held archive still
        // have -1 here and skip this.
        if (holder >= 0) {
            ::close(holder);
        }
        // A help window closed at the end goes now, not inside the next row.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void make(const std::string& command) {
        // Runs in files/, so the names in the command are relative to it and are stored that way.
        // The archiver's own output is printed if it reports an error.
        const auto made = door.run(app::ArchiveKind::Lzh, command, temp / "files");
        ASSERT_EQ(made.result, 0) << made.output;
    }

    // Turns "@/out" into "out" for the caller to append to temp. The result has to stay relative:
    // appending an absolute path with / would discard the temporary directory.
    fs::path at(const QString& path) const {
        return fs::path((path.startsWith(u"@/") ? path.mid(2) : path).toStdString());
    }

    // Declared first and so destroyed last, after the library that worked on files inside it.
    test::TempDir temp;
    app::ArchiverLibraryImpl door;
    // Minus one means that no lock is held, as open never returns it for a file it opened.
    int holder = -1;
};

// Starts the program on the prepared directory, queues the steps, and lets Run work until the
// window ends. What the window shows is collected while it is open; the archives and directories
// are compared afterwards, when the program has finished writing.
TEST_P(ScenarioTableTest, GoesAsWritten) {
    const Scenario& scenario = GetParam();
    const QString root = Q(temp.path());
    QString commandLine = scenario.setup.commandLine;
    // The program knows nothing of "@/", so it gets a full path. An empty command line stays empty
    // and starts it without an archive.
    commandLine.replace(QStringLiteral("@/"), root + u'/');
    // As the program starts: the archive's listing runs while the window is built.
    app::CArchiverApp::StartListing(door, commandLine, Q(temp / "config" / "kiri" / "KIRI.INI"));
    struct ListingDropper {
        // The started listing is reached through static functions and so outlives the program
        // object. Declared before program, this runs after program is destroyed, and also on an
        // early return, so the next row does not meet this row's listing.
        ~ListingDropper() { app::CArchiverApp::DropListing(); }
    } listingDropper;
    app::CArchiverApp program(
        door, commandLine,
        {Q(temp / "config" / "kiri" / "KIRI.INI"), Q(temp / "slots"), Q(temp / "tmp"), {}});
    // Held by its base class, because the settings file decides whether the button window or the
    // menu window is built.
    mainwnd::MainWindowBase& window = program.mainWindow();

    QStringList failures;
    QStringList shown;
    bool ended = false;
    // The steps run inside the window's own loop, as a user's clicks do,
    // once the window is up: the start-up listing lets events through too.
    std::function<void()> drive = [&] {
        if (!window.isVisible()) {
            // Goes back to the loop and tries again on its next pass. The timer takes a copy of
            // the function, and the copy refers to these local variables, which live on until
            // after Run returns.
            QTimer::singleShot(0, &window, drive);
            return;
        }
        UserDriver driver(window, root);
        failures = driver.run(scenario.steps);
        // Read before the window is closed below, so it tells only whether the steps themselves
        // ended it.
        ended = window.hasEnded();
        const auto& model = window.contents().model();
        // Collects rows in the order of the model, which is what the sorting rows compare.
        for (int row = 0; row < model.rowCount(); ++row) {
            shown << model.entryAt(row).Path();
        }
        if (!ended) {
            // Steps that leave the window open would otherwise keep Run waiting and the test would
            // hang.
            window.done(1);
        }
    };
    // Must be queued before Run, which does not return until the window ends. Nothing happens
    // until an event loop is running.
    QTimer::singleShot(0, &window, drive);
    program.Run();

    // A step that did not go as written leaves its message here. The remaining checks still run,
    // so a failure also shows what state the files were left in.
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    EXPECT_EQ(ended, scenario.after.ended);
    // Once the steps have ended the window, its list is no longer part of the outcome, even if the
    // row names one. A row without expected entries is not checked here either.
    if (scenario.after.shown && !scenario.after.ended) {
        EXPECT_EQ(joined(shown), joined(*scenario.after.shown));
    }
    for (const auto& archive : scenario.after.archives) {
        const fs::path path = temp / at(archive.path);
        // No member list means that the archive must be gone, as after deleting every entry. There
        // is then nothing to list or extract, so the loop moves on.
        if (!archive.members) {
            EXPECT_FALSE(fs::exists(path)) << path;
            continue;
        }
        QStringList expected = *archive.members;
        // Sorted like the result of membersOf, so a row may name the members in any order.
        expected.sort();
        EXPECT_EQ(joined(membersOf(path)), joined(expected)) << path;
        if (!archive.contents.empty()) {
            const fs::path out = temp / "contents-check";
            lha::Session session;
            // Extracts the whole archive through the library directly, not through the window, so
            // the comparison does not depend on the dialogs under test. The closing slash marks
            // the target as a directory. All archives of a row would share this one directory, so
            // at most one per row lists contents.
            const auto extracted = lha::runCommand(session, "x -c1 \"" + path.string() + "\" \"" +
                                                                out.string() + "/\"");
            EXPECT_EQ(extracted.status, 0) << extracted.output;
            // Only the members named in the row are compared. For ViewEditAndPutBackOnClosing that
            // is m.txt, which must now read M followed by the typed text.
            for (const auto& [member, content] : archive.contents) {
                EXPECT_EQ(test::readFile(out / member), content) << member;
            }
        }
    }
    for (const auto& tree : scenario.after.trees) {
        // Compares the complete tree with its contents, so an extra file fails just as a missing
        // one does. After OverwriteRename, out must hold the old m.txt and the new renamed.txt and
        // nothing else.
        EXPECT_EQ(test::readTree(temp / tree.directory), tree.files) << tree.directory;
    }
}

INSTANTIATE_TEST_SUITE_P(User, ScenarioTableTest, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             // gtest appends this to the test's name, as in
                             // User/ScenarioTableTest.GoesAsWritten/SortByDate, so a single row
                             // can be picked with a filter. Two rows with the same name would be
                             // rejected.
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace kiri::e2e
