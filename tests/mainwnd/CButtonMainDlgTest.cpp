// The button-panel main window on the offscreen platform, over the real
// archiver door and real archives made in the test.

#include "mainwnd/CButtonMainDlg.h"

#include "app/ArchiverLibraryImpl.h"
#include "app/InstanceSlots.h"
#include "app/ProfileFile.h"
#include "app/WorkDirectory.h"
#include "contents/ContentsList.h"
#include "contents/ContentsListView.h"
#include "dialogs/COpenFileDlg.h"
#include "dialogs/CSetupDlg.h"
#include "dialogs/HelpWindow.h"
#include "startup/CArchiverApp.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/QtTestEnvironment.h"
#include "support/TempDir.h"
#include "widgets/ContentsDelegate.h"
#include "widgets/Panel3D.h"
#include "widgets/StoredFontSize.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

using kiri::app::ArchiveKind;
using kiri::app::CArchiverApp;
using kiri::dialogs::CSetupDlg;
using kiri::mainwnd::ButtonPanelLayout;
using kiri::mainwnd::CButtonMainDlg;
using kiri::widgets::Panel3D;

namespace {

// Runs the application object as a whole, from reading its settings file to writing it back. The
// fixture packs four files into an LZH archive, and start() creates an application whose settings,
// instance slots and work directories all lie in one temporary tree. Tests then act on its window
// through clicks, keys and commands. Settings are saved by the closing sequence, so the tests of
// stored values close the window first and read the file afterwards. Several applications may live
// in one test; they share the slot directory, and destroying one frees its slot for the count.
const auto* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

const char* const ButtonNames[] = {"IDC_FILEOPEN", "IDC_UNPACK", "IDC_PACK", "IDC_SELALL",
                                   "IDC_DELETE",   "IDC_VIEW",   "IDC_SORT", "IDC_END"};

class CButtonMainDlgTest : public ::testing::Test {
protected:
    // Only the archive is prepared here; no settings file exists yet, so a test that wants one
    // writes it before start(). The files add up to 1000 + 2000 + 500 + 300 = 3800 bytes. A fatal
    // failure in SetUp keeps the test body from running.
    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((temp / "config").string()));
        std::filesystem::create_directories(temp / "tmp");
        kiri::test::makeTree(temp / "files", {{"readme.txt", std::string(1000, 'r')},
                                              {"src/main.c", std::string(2000, 'm')},
                                              {"src/lib/util.c", std::string(500, 'u')},
                                              {"日本語.txt", std::string(300, 'j')}});
        archive = QString::fromStdString((temp / "my archive.lzh").string());
        const auto made = door.run(ArchiveKind::Lzh,
                                   "a -x \"" + archive.toStdString() +
                                       "\" readme.txt src/main.c src/lib/util.c 日本語.txt",
                                   temp / "files");
        ASSERT_EQ(made.result, 0) << made.output;
    }

    // Start() can show a modal message before it returns, for example for a damaged archive, so a
    // test that expects one arms its handler first. The application is held by pointer so that a
    // test can end a particular copy with reset() at a chosen moment.
    std::unique_ptr<CArchiverApp> start(const QString& commandLine = {}) {
        auto app = std::make_unique<CArchiverApp>(
            door, commandLine, CArchiverApp::Places{profilePath(), slotDir(), workParent(), {}});
        app->Start();
        return app;
    }

    // Lies below the XDG_CONFIG_HOME set in SetUp, so a program started as its own process with
    // that variable uses the same file.
    QString profilePath() const {
        return QString::fromStdString((temp / "config" / "kiri" / "KIRI.INI").string());
    }
    // Shared by every copy a test starts, which is how the copies learn of each other.
    QString slotDir() const { return QString::fromStdString((temp / "slots").string()); }
    QString workParent() const { return QString::fromStdString((temp / "tmp").string()); }

    static QPushButton* button(CButtonMainDlg& window, const char* name) {
        return window.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    static QString caption(CButtonMainDlg& window, const char* name) {
        return window.findChild<Panel3D*>(QString::fromLatin1(name))->caption();
    }
    // The enabled state of the eight buttons, from the top.
    static std::string states(CButtonMainDlg& window) {
        // A '1' or '0' per button in layout order, so one string comparison covers all of them and
        // a failure shows which position differs.
        std::string text;
        for (const char* name : {"IDC_FILEOPEN", "IDC_UNPACK", "IDC_PACK", "IDC_DELETE", "IDC_VIEW",
                                 "IDC_SELALL", "IDC_SORT", "IDC_END"}) {
            text += button(window, name)->isEnabled() ? '1' : '0';
        }
        return text;
    }

    // Clicks the open button and chooses `path` in the file dialog.
    void openThroughDialog(CButtonMainDlg& window, const QString& path) {
        // Stays false if no dialog appears or if the cast in the handler fails, since an ASSERT
        // there leaves only the handler. The check after the click turns either case into a
        // failure.
        bool answered = false;
        // Armed before the click, because the click does not return while the dialog is open.
        kiri::test::answerNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<kiri::dialogs::COpenFileDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "LZHファイルを開く");
            dialog->findChild<QLineEdit*>("IDC_FILENAME")->setText(path);
            dialog->findChild<QPushButton*>("IDOK")->click();
            answered = true;
        });
        QTest::mouseClick(button(window, "IDC_FILEOPEN"), Qt::LeftButton);
        ASSERT_TRUE(answered);
    }

    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // list widget around it. The row has to be in view for its centre to be hit.
    void clickRow(CButtonMainDlg& window, int row, Qt::KeyboardModifiers modifiers = {}) {
        auto* list = window.list();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    // Declared first and so destroyed last, after everything that refers to files below it.
    kiri::test::TempDir temp;
    kiri::app::ArchiverLibraryImpl door;
    QString archive;
};

TEST_F(CButtonMainDlgTest, StartsWithEveryControlNamedCentredAndTheFileCreated) {
    auto app = start();
    CButtonMainDlg& window = app->buttonWindow();
    EXPECT_EQ(app->mainWindowKind(), kiri::app::MainWindowKind::ButtonPanel);
    // Each control is found by its object name and must carry the paired number in its controlId
    // property. A missing property reads as 0, which matches none of these.
    const std::pair<const char*, int> controls[] = {
        {"IDC_FILEOPEN", 129}, {"IDC_UNPACK", 102},   {"IDC_PACK", 103},
        {"IDC_DELETE", 104},   {"IDC_VIEW", 105},     {"IDC_SELALL", 106},
        {"IDC_SORT", 114},     {"IDC_END", 108},      {"IDC_FILESELECT", 115},
        {"IDC_FILESIZE", 111}, {"IDC_PANEL3D4", 113}, {"IDC_PANEL3D1", 109},
        {"ContentsList", 112}, {"DirectoryBox", 120}};
    for (const auto& [name, id] : controls) {
        QWidget* control = window.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->property("controlId").toInt(), id) << name;
    }
    EXPECT_EQ(button(window, "IDC_SORT")->text(), "ｿｰﾄ (&S)");
    // With no entries only open, pack and end are on.
    EXPECT_EQ(states(window), "10100001");
    EXPECT_EQ(caption(window, "IDC_FILESIZE"), "0 file(s), 0 bytes ");
    EXPECT_EQ(caption(window, "IDC_FILESELECT"), "選択 0 file(s), 0 bytes");
    EXPECT_EQ(window.windowTitle(), " ｷﾘｺ 《newfile.lzh》");
    // The box was found above, so it exists from the start; it is only hidden while per-directory
    // display is off.
    EXPECT_FALSE(window.directoryBox()->isVisible());

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = window.geometry();
    // Whole-number division, as an odd difference must round the same way on both sides. The full
    // screen geometry is used here, not the area left free by panels.
    EXPECT_EQ(frame.left(), (screen.width() - frame.width()) / 2);
    EXPECT_EQ(frame.top(), (screen.height() - frame.height()) / 2);
    // The settings file is there after starting, not only after the first close.
    EXPECT_TRUE(QFile::exists(profilePath()));
    ASSERT_NE(window.workDirectory(), nullptr);
    EXPECT_TRUE(window.workDirectory()->Path().contains("LH_TMP0"));
}

// One window is taken through a chain of states, so each step depends on the marks and the order
// left by the one before it.
TEST_F(CButtonMainDlgTest, OpensMarksTotalsAndSortsARealArchive) {
    auto app = start();
    CButtonMainDlg& window = app->buttonWindow();
    openThroughDialog(window, archive);
    EXPECT_EQ(window.windowTitle(), " ｷﾘｺ 《" + archive + "》");
    // 1000 + 2000 + 500 + 300 bytes.
    EXPECT_EQ(caption(window, "IDC_FILESIZE"), "4 file(s), 3800 bytes ");
    EXPECT_EQ(states(window), "10100111");
    ASSERT_EQ(window.list()->model()->rowCount(), 4);

    clickRow(window, 0);
    clickRow(window, 1, Qt::ControlModifier);
    const auto marked = window.contents().MarkedEntries();
    ASSERT_EQ(marked.size(), 2u);
    // Which two entries are on top depends on the sort order, so the expected total is taken from
    // the marked entries and not written as a number.
    const qint64 bytes = marked[0]->Size() + marked[1]->Size();
    EXPECT_EQ(caption(window, "IDC_FILESELECT"),
              QStringLiteral("選択 2 file(s), %1 bytes").arg(bytes));
    EXPECT_EQ(states(window), "11111111");

    // A second click with Ctrl takes each mark off again, and the buttons that need a mark must go
    // off with the last one.
    clickRow(window, 0, Qt::ControlModifier);
    clickRow(window, 1, Qt::ControlModifier);
    EXPECT_EQ(caption(window, "IDC_FILESELECT"), "選択 0 file(s), 0 bytes");
    EXPECT_EQ(states(window), "10100111");

    // Enter on a focused button presses it.
    button(window, "IDC_SELALL")->setFocus();
    // The key is sent to the window itself, so it is the window that has to find the button with
    // the focus.
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(caption(window, "IDC_FILESELECT"), "選択 4 file(s), 3800 bytes");

    // Sort by extension through the sort dialog.
    kiri::test::answerNextModal([](QWidget* modal) {
        ASSERT_EQ(modal->objectName(), "CSortDlg");
        modal->findChild<QAbstractButton*>("IDC_OPTION3D2")->click();
        modal->findChild<QAbstractButton*>("IDC_COMMAND3D1")->click();
    });
    QTest::mouseClick(button(window, "IDC_SORT"), Qt::LeftButton);
    EXPECT_EQ(window.settings().Sort1, 1);
    QStringList extensions;
    for (const auto* entry : window.contents().model().entries()) {
        // Compared in trimmed form; the extensions are in capitals although the files end in .c
        // and .txt.
        extensions << entry->Extension().toString().trimmed();
    }
    EXPECT_EQ(extensions, (QStringList{"C", "C", "TXT", "TXT"}));
    // All four entries were marked before the sort, so a total of 0 shows that sorting drops the
    // marks.
    EXPECT_EQ(caption(window, "IDC_FILESELECT"), "選択 0 file(s), 0 bytes");
}

TEST_F(CButtonMainDlgTest, DirectoryBoxFiltersTheList) {
    // Written before start(), because the window takes its settings while starting.
    kiri::app::WriteProfileString(profilePath(), "Flags", "SubDirFlag", "1");
    auto app = start(archive);
    CButtonMainDlg& window = app->buttonWindow();
    QComboBox* box = window.directoryBox();
    EXPECT_TRUE(box->isVisible());
    // One item for each directory that holds files: the root, src and src/lib.
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), "[NoDirectory]");
    EXPECT_EQ(box->currentIndex(), 0);
    // The root holds readme.txt and 日本語.txt; files in deeper directories are not counted in.
    EXPECT_EQ(window.list()->model()->rowCount(), 2);
    // Emitted by hand, since changing the index from code does not raise activated, the signal of
    // a choice made by the user.
    emit box->activated(2); // SRC/LIB/
    EXPECT_EQ(window.list()->model()->rowCount(), 1);
    EXPECT_EQ(caption(window, "IDC_FILESIZE"), "1 file(s), 500 bytes ");

    const auto layout = window.currentLayout();
    // Only the corner and the width are compared. The height in the layout includes 120 pixels
    // beyond the box itself, as in the 24 + 120 of the layout test.
    EXPECT_EQ(box->geometry().topLeft(), layout.directoryBox.topLeft());
    EXPECT_EQ(box->width(), layout.directoryBox.width());
    EXPECT_EQ(window.list()->geometry(), layout.list);
}

TEST_F(CButtonMainDlgTest, EveryControlFollowsTheLayoutAfterAResize) {
    auto app = start();
    CButtonMainDlg& window = app->buttonWindow();
    // An ordinary size, a tall narrow one and a wide low one, so that width and height limit the
    // layout in turn.
    for (const QSize size : {QSize(640, 480), QSize(300, 900), QSize(1000, 260)}) {
        window.resize(size);
        // Gives pending resize events a chance to be handled before the geometry is read.
        QCoreApplication::processEvents();
        // The base units come from the window, so the check holds whatever font the platform
        // supplies. No directory box is shown, so its height is given as 0.
        const auto expected = ButtonPanelLayout::compute(
            size.width(), size.height(), window.baseUnitX(), window.baseUnitY(), false, 0);
        EXPECT_EQ(window.findChild<QWidget*>("IDC_PANEL3D1")->geometry(), expected.buttonFrame);
        EXPECT_EQ(window.findChild<QWidget*>("IDC_PANEL3D4")->geometry(), expected.listFrame);
        EXPECT_EQ(window.findChild<QWidget*>("IDC_FILESELECT")->geometry(), expected.markedTotals);
        EXPECT_EQ(window.findChild<QWidget*>("IDC_FILESIZE")->geometry(), expected.archiveTotals);
        EXPECT_EQ(window.list()->geometry(), expected.list);
        // Must be the order of the layout's buttons array, from the top, as the two are compared
        // by index.
        const char* order[] = {"IDC_FILEOPEN", "IDC_UNPACK", "IDC_PACK", "IDC_DELETE",
                               "IDC_VIEW",     "IDC_SELALL", "IDC_SORT", "IDC_END"};
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(button(window, order[i])->geometry(), expected.buttons[i]) << order[i];
        }
    }
}

// Takes a good archive first and then four bad ones. Each bad one must give a message and leave a
// usable window.
TEST_F(CButtonMainDlgTest, CommandLineArchiveAndBadInput) {
    {
        auto app = start(archive);
        EXPECT_EQ(app->buttonWindow().windowTitle(), " ｷﾘｺ 《" + archive + "》");
        EXPECT_EQ(states(app->buttonWindow()), "10100111");
    }
    // Not an archive, an unreadable file, a missing file: a message, and the
    // window goes on with the new archive.
    kiri::test::writeFile(temp / "junk.lzh", std::string(500, 'x'));
    kiri::test::writeFile(temp / "locked.lzh", "x");
    // The file holds a single 'x', so it is no archive either for a user whom permissions do not
    // stop.
    std::filesystem::permissions(temp / "locked.lzh", std::filesystem::perms::none);
    // Half of a good archive: its first members are whole and a later one is broken off.
    auto truncated = kiri::test::readFile(archive.toStdString());
    kiri::test::writeFile(temp / "cut.lzh", truncated.substr(0, truncated.size() / 2));
    for (const char* name : {"junk.lzh", "locked.lzh", "missing.lzh", "cut.lzh"}) {
        QString message;
        // The window is on screen before its archive is listed, so the
        // message stands over it.
        bool windowShown = false;
        // Armed before start(), since the message comes up while the application is still
        // starting. The handler runs with the box open, which is the moment to see whether the
        // window is already on screen.
        kiri::test::answerNextModal([&](QWidget* modal) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                windowShown |= top->objectName() == u"CButtonMainDlg" && top->isVisible();
            }
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                message = box->text();
                box->accept();
            }
        });
        auto app = start(QString::fromStdString((temp / name).string()));
        CButtonMainDlg& window = app->buttonWindow();
        EXPECT_TRUE(windowShown) << name;
        if (std::string(name) == "cut.lzh") {
            // A cut archive lists its complete members, and says it is damaged.
            EXPECT_TRUE(
                message.startsWith(QStringLiteral("書庫ファイル'%1'は壊れています")
                                       .arg(QString::fromStdString((temp / name).string()))))
                << message.toStdString();
            // At least one member survives the cut, but not all four.
            EXPECT_GT(window.list()->model()->rowCount(), 0);
            EXPECT_LT(window.list()->model()->rowCount(), 4);
            continue;
        }
        // The three remaining cases share the beginning of one message, whether the file is
        // unreadable, absent or of the wrong kind.
        EXPECT_TRUE(message.startsWith("LHAのファイルではありません")) << name;
        // The rejected path must not stay behind as the current archive, or a later pack would go
        // to it.
        EXPECT_EQ(window.contents().ArchivePath(), "newfile.lzh") << name;
        EXPECT_EQ(window.list()->model()->rowCount(), 0) << name;
        EXPECT_EQ(states(window), "10100001") << name;
    }
}

TEST_F(CButtonMainDlgTest, TheFileSizeLimitDoesNotEndTheProgram) {
    // Put back to the default, which ends the process, so that the check below sees what starting
    // the application did.
    std::signal(SIGXFSZ, SIG_DFL);
    auto app = start();
    struct sigaction action {};
    // With no new action given, sigaction() only reads the current one.
    ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &action), 0);
    // With the signal ignored, a write past the size limit fails with an error the caller can
    // handle, where the default would end the process.
    EXPECT_EQ(action.sa_handler, SIG_IGN);
}

TEST_F(CButtonMainDlgTest, FurtherCopiesGetTheirOwnWorkDirectoryAndOffset) {
    // The order matters: the copies take their numbers as they start, so the second gets 1 and the
    // third 2.
    auto first = start();
    auto second = start();
    auto third = start();
    EXPECT_EQ(second->slot().InstanceNumber(), 1);
    EXPECT_EQ(third->slot().InstanceNumber(), 2);
    const auto a = first->buttonWindow().geometry().topLeft();
    // The offset is 25 pixels in each direction times the number of the copy, so number 2 stands 2
    // * 25 = 50 away from the first.
    EXPECT_EQ(second->buttonWindow().geometry().topLeft(), a + QPoint(25, 25));
    EXPECT_EQ(third->buttonWindow().geometry().topLeft(), a + QPoint(50, 50));
    const QString work1 = second->buttonWindow().workDirectory()->Path();
    EXPECT_NE(work1, first->buttonWindow().workDirectory()->Path());
    // A file two levels down makes sure that closing removes the whole tree and not just an empty
    // directory. The concatenation relies on Path() ending in a separator.
    kiri::test::writeFile((work1 + "nested/deep/file.txt").toStdString(), "x");

    // A copy that closes while another runs writes nothing; the last writes.
    second->buttonWindow().move(a + QPoint(100, 100));
    second->buttonWindow().closeSequence();
    EXPECT_FALSE(QFileInfo::exists(work1));
    // The window was moved by 100 before it closed, so finding that value would mean a copy had
    // saved while others were running.
    EXPECT_NE(kiri::app::ReadProfileString(profilePath(), "WindowSize", "MainL"),
              QString::number(a.x() + 100));
    second.reset(); // the copy's process ends and frees its slot
    third->buttonWindow().closeSequence();
    third.reset();
    // Values unlike any default, so that finding them in the file proves that this last copy wrote
    // them.
    first->buttonWindow().setGeometry(QRect(40, 30, 520, 340));
    first->buttonWindow().closeSequence();
    first.reset();
    EXPECT_EQ(kiri::app::ReadProfileString(profilePath(), "WindowSize", "MainL"), "40");
    EXPECT_EQ(kiri::app::ReadProfileString(profilePath(), "WindowSize", "MainT"), "30");
    EXPECT_EQ(kiri::app::ReadProfileString(profilePath(), "WindowSize", "ButtonW"), "520");

    // MainFlag places the window where it was.
    kiri::app::WriteProfileString(profilePath(), "Flags", "MainFlag", "1");
    auto again = start();
    // Without the flag a first copy is centred; with it both position and size come from the
    // stored values.
    EXPECT_EQ(again->buttonWindow().geometry(), QRect(40, 30, 520, 340));
}

// Whether a closing copy saves depends on other copies with the same settings file, not on every
// copy in the slot directory. Three copies over two files separate these cases.
TEST_F(CButtonMainDlgTest, CopiesWithOtherSettingsFilesEachSaveTheirOwn) {
    // The same user, the same slots, two settings files (two XDG_CONFIG_HOME).
    const QString otherProfile = QString::fromStdString((temp / "other" / "KIRI.INI").string());
    std::filesystem::create_directories(temp / "other");
    auto first = start();
    auto other = std::make_unique<CArchiverApp>(
        door, QString(), CArchiverApp::Places{otherProfile, slotDir(), workParent(), {}});
    other->Start();
    auto sameAsFirst = start();
    // Number 1, not 0, shows that the slots are shared although the settings files differ.
    ASSERT_EQ(other->slot().InstanceNumber(), 1);

    other->buttonWindow().setGeometry(QRect(70, 60, 500, 300));
    other->buttonWindow().closeSequence();
    other.reset();
    // Saved although two other copies are still running, because neither of them uses this file.
    EXPECT_EQ(kiri::app::ReadProfileString(otherProfile, "WindowSize", "MainL"), "70");

    // A copy of the first file still runs: the first one writes nothing.
    first->buttonWindow().setGeometry(QRect(90, 80, 500, 300));
    first->buttonWindow().closeSequence();
    first.reset();
    // sameAsFirst is still running on the same file, so this close must leave the stored position
    // alone.
    EXPECT_NE(kiri::app::ReadProfileString(profilePath(), "WindowSize", "MainL"), "90");
    sameAsFirst->buttonWindow().setGeometry(QRect(95, 85, 500, 300));
    sameAsFirst->buttonWindow().closeSequence();
    sameAsFirst.reset();
    EXPECT_EQ(kiri::app::ReadProfileString(profilePath(), "WindowSize", "MainL"), "95");
}

TEST_F(CButtonMainDlgTest, WindowMenuKeysAndClosing) {
    auto app = start();
    CButtonMainDlg& window = app->buttonWindow();
    QStringList texts;
    // Separators have no text of their own, so a dash marks their place and the whole menu
    // compares as one list.
    for (QAction* action : window.windowMenu()->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(texts, (QStringList{"-", "ヘルプ目次(&H)", "バージョン情報(&A)", "関連付けを設定(&E)",
                                  "オプション設定(&O)", "-", "常にトップ表示(&T)"}));

    window.activateWindow();
    // Keyboard focus depends on the window being active, so the key test waits for that first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.list()->setFocus();
    // Sent to the list, which has the focus, so the key has to find its way from there to the
    // window's menu.
    QTest::keyClick(window.list(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(window.windowMenu()->isVisible());
    window.windowMenu()->hide();

    // A right click opens it over the totals panel, not over the list.
    QWidget* totals = window.findChild<QWidget*>("IDC_FILESIZE");
    // Built by hand with both positions, in the window and on the screen, and sent to the window
    // itself, so that only the position tells whether the list was hit.
    QContextMenuEvent onTotals(QContextMenuEvent::Mouse, totals->geometry().center(),
                               window.mapToGlobal(totals->geometry().center()));
    QCoreApplication::sendEvent(&window, &onTotals);
    EXPECT_TRUE(window.windowMenu()->isVisible());
    window.windowMenu()->hide();
    const QPoint onList = window.list()->geometry().center();
    QContextMenuEvent overList(QContextMenuEvent::Mouse, onList, window.mapToGlobal(onList));
    QCoreApplication::sendEvent(&window, &overList);
    EXPECT_FALSE(window.windowMenu()->isVisible());

    // Always-on-top does nothing while the window is not minimised.
    window.runCommand(CButtonMainDlg::AlwaysOnTop);
    EXPECT_FALSE(window.alwaysOnTopChecked());
    EXPECT_FALSE(window.isTopmost());

    QString version;
    // Commands that open a modal dialog do not return until it closes, so each handler is armed
    // before its command and must close the dialog itself.
    kiri::test::answerNextModal([&](QWidget* modal) {
        version = modal->findChild<Panel3D*>("IDC_VERNO")->caption();
        qobject_cast<QDialog*>(modal)->accept();
    });
    window.runCommand(CButtonMainDlg::VersionInformation);
    EXPECT_EQ(version, QStringLiteral("Ver " KIRI_VERSION));

    // The association dialog, with no entry marked: no extension, "(無題)".
    QString association;
    kiri::test::answerNextModal([&](QWidget* modal) {
        // The dialog's name and its two fields are joined with bars for a single comparison; two
        // bars in a row stand for an empty extension.
        association = modal->objectName() + u'|' +
                      modal->findChild<QLineEdit*>("IDC_EXTENSION")->text() + u'|' +
                      modal->findChild<QLineEdit*>("IDC_PROGRAM")->text();
        qobject_cast<QDialog*>(modal)->reject();
    });
    window.runCommand(CButtonMainDlg::Associations);
    EXPECT_EQ(association, "CAssociateDlg||(無題)");

    window.runCommand(CButtonMainDlg::HelpContents);
    ASSERT_NE(kiri::dialogs::HelpWindow::existing(), nullptr);
    EXPECT_EQ(kiri::dialogs::HelpWindow::existing()->source(),
              kiri::dialogs::HelpWindow::contentsUrl());
    EXPECT_EQ(kiri::dialogs::HelpWindow::topicUrl(14000), QUrl("qrc:/help/14000.html"));
    // Esc in the help window closes it, and only it.
    QPointer<kiri::dialogs::HelpWindow> help = kiri::dialogs::HelpWindow::existing();
    help->activateWindow();
    QTest::keyClick(help->findChild<QWidget*>("HelpBrowser"), Qt::Key_Escape);
    // Objects given to deleteLater() are not deleted by ordinary event processing at this level,
    // so their delete events are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(help.isNull());
    EXPECT_TRUE(window.isVisible());

    // Esc is ignored while an extraction holds it, then closes.
    window.setEscapeCloses(false);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    window.setEscapeCloses(true);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    // Esc ends with the same result as the end button.
    EXPECT_EQ(window.result(), 1);
    EXPECT_FALSE(QFileInfo::exists(window.workDirectory()->Path()));
}

TEST_F(CButtonMainDlgTest, ZipArchiveFromTheCommandLineIsReadOnly) {
    // The archive is made by an outside program, so the test is skipped on a machine without it,
    // and also where the ZIP module is absent.
    KIRI_REQUIRE_PROGRAM("zip");
    if (!door.zipAvailable()) {
        GTEST_SKIP() << "the ZIP module is not built";
    }
    const auto zipped = kiri::test::runProcess(
        {"zip", "-qr", (temp / "a.zip").string(), "readme.txt", "src"}, temp / "files");
    ASSERT_EQ(zipped.exitCode, 0) << zipped.err;
    auto app = start(QString::fromStdString((temp / "a.zip").string()));
    CButtonMainDlg& window = app->buttonWindow();
    EXPECT_EQ(window.contents().ArchiveKind(), ArchiveKind::Zip);
    EXPECT_EQ(caption(window, "IDC_FILESIZE"), "3 file(s), 3500 bytes ");
    // The third character is 0 even though a list is open: pack is off for a ZIP archive, unlike
    // for an LZH one.
    EXPECT_EQ(states(window), "10000111");
    window.contents().MarkAllEntries();
    // Marking turns on unpack and view, while pack and delete stay off.
    EXPECT_EQ(states(window), "11001111");
}

TEST_F(CButtonMainDlgTest, UnwritableSettingsAreReportedAndTheWindowRuns) {
    // An ordinary file in the place of a directory makes creating the path fail whatever rights
    // the user has.
    kiri::test::writeFile(temp / "blocked", "a file where the settings directory would be");
    const QString blocked =
        QString::fromStdString((temp / "blocked" / "kiri" / "KIRI.INI").string());
    QString warning;
    kiri::test::answerNextModal([&](QWidget* modal) {
        warning = qobject_cast<QMessageBox*>(modal)->text();
        qobject_cast<QMessageBox*>(modal)->accept();
    });
    // Built here and not by start(), which would use the fixture's writable settings path.
    CArchiverApp app(door, archive, CArchiverApp::Places{blocked, slotDir(), workParent(), {}});
    app.Start();
    EXPECT_TRUE(warning.startsWith("設定ファイルを書き込めません")) << warning.toStdString();
    EXPECT_EQ(app.buttonWindow().list()->model()->rowCount(), 4);
    // With no settings file to read, the default sort kind is in force.
    EXPECT_EQ(app.buttonWindow().settings().Sort1, 4);
    // Closing tells it again, and the window still closes.
    warning.clear();
    kiri::test::answerNextModal([&](QWidget* modal) {
        warning = qobject_cast<QMessageBox*>(modal)->text();
        qobject_cast<QMessageBox*>(modal)->accept();
    });
    app.buttonWindow().closeSequence();
    EXPECT_TRUE(warning.startsWith("設定ファイルを書き込めません"));
    EXPECT_FALSE(app.buttonWindow().isVisible());
}

TEST_F(CButtonMainDlgTest, ListLookAndStartStateComeFromTheSettings) {
    // Colours are stored as one number with red in the lowest byte: 255 is pure red, 65280 = 255 *
    // 256 is pure green, and 16711680 = 255 * 65536 is pure blue. A negative font size gives the
    // pixel size, so -18 means 18 pixels.
    kiri::test::writeFile(temp / "config" / "kiri" / "KIRI.INI",
                          "[IniNew]\nNewFlag=Yes\n[Fonts]\nFontName1=Terminal\nFontSize1=-18\n"
                          "[Color]\nBackColor1=255\nSelColor1=16711680\nFontColor1=65280\n"
                          "[Flags]\nIconFlag=1\n[SortNumber]\nSort1=4\n");
    auto app = start();
    CButtonMainDlg& window = app->buttonWindow();
    EXPECT_EQ(window.list()->font().pixelSize(), 18);
    auto* delegate = qobject_cast<kiri::widgets::ContentsDelegate*>(window.list()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->colours().background, QColor(255, 0, 0));
    EXPECT_EQ(delegate->colours().selection, QColor(0, 0, 255));
    EXPECT_EQ(delegate->colours().text, QColor(0, 255, 0));
    // IconFlag with no archive named starts minimised.
    EXPECT_TRUE(window.startsMinimised());
    // The same settings file with an archive named: the start must not be minimised, since the
    // user asked to see something.
    auto named = start(archive);
    EXPECT_FALSE(named->buttonWindow().startsMinimised());
}

// Mixes values that are empty, negative, out of range or not numbers with a line that is no
// setting at all. Starting has to get past each of them.
TEST_F(CButtonMainDlgTest, GarbageSettingsStartAUsableWindow) {
    kiri::test::writeFile(temp / "config" / "kiri" / "KIRI.INI",
                          "[IniNew]\nNewFlag=Yes\n[Fonts]\nFontName1=\nFontSize1=abc\n"
                          "[WindowSize]\nButtonW=-40\nButtonH=zz\n[SortNumber]\nSort1=99\n"
                          "[Flags]\nMenuType=x\nSubDirFlag=7\n\x01\xff garbage line\n");
    // A MenuType that is no number is told; the button window runs.
    QString told;
    // Armed before start(), as the message about MenuType appears while starting.
    kiri::test::answerNextModal([&told](QWidget* modal) {
        told = qobject_cast<QMessageBox*>(modal)->text();
        modal->close();
    });
    auto app = start(archive);
    CButtonMainDlg& window = app->buttonWindow();
    EXPECT_EQ(app->mainWindowKind(), kiri::app::MainWindowKind::ButtonPanel);
    EXPECT_TRUE(told.contains("MenuType=\"x\"")) << told.toStdString();
    // A size that is no number is the default cell height of 12.
    EXPECT_LE(QFontMetrics(window.list()->font()).height(), 12);
    EXPECT_GE(window.list()->font().pixelSize(), 8);
    // The stored width of -40 must not be used; the window comes up in a sensible size.
    EXPECT_GT(window.width(), 300);
    // An unknown sort kind keeps the listing's order.
    EXPECT_EQ(window.list()->model()->rowCount(), 4);
    // readme.txt was packed first, so it leads the unsorted listing.
    EXPECT_EQ(window.contents().model().entryAt(0).Path(), "readme.txt");
}

TEST_F(CButtonMainDlgTest, MinimisedTitleNamesOnlyTheFile) {
    auto app = start(archive);
    CButtonMainDlg& window = app->buttonWindow();
    // Asked of the method directly, so both forms are checked even where the platform cannot
    // minimise and the rest is skipped.
    EXPECT_EQ(window.titleFor(true), " ｷﾘｺ 《my archive.lzh》");
    EXPECT_EQ(window.titleFor(false), " ｷﾘｺ 《" + archive + "》");
    window.showMinimized();
    QCoreApplication::processEvents();
    // Everything below needs a window that is really minimised, so the test stops here on a
    // platform that refuses.
    if (!window.isMinimized()) {
        GTEST_SKIP() << "the platform does not minimise windows";
    }
    EXPECT_EQ(window.windowTitle(), " ｷﾘｺ 《my archive.lzh》");
    // Always-on-top toggles only while minimised; TopFlag stays as it was.
    window.runCommand(CButtonMainDlg::AlwaysOnTop);
    EXPECT_TRUE(window.alwaysOnTopChecked());
    EXPECT_TRUE(window.isTopmost());
    window.runCommand(CButtonMainDlg::AlwaysOnTop);
    EXPECT_FALSE(window.isTopmost());
    // The command changes only the running window; the stored preference belongs to the settings
    // dialog.
    EXPECT_EQ(window.settings().TopFlag, 0);
    window.showNormal();
    QCoreApplication::processEvents();
    // Restoring the window has to bring back the title with the full path.
    EXPECT_EQ(window.windowTitle(), " ｷﾘｺ 《" + archive + "》");
}

// Runs the real program as a child process, since a termination signal sent to the test itself
// would hit the test runner.
TEST_F(CButtonMainDlgTest, ProgramEndsOnSigtermLikeItsCloseCommand) {
    const auto program = kiri::test::builtProgram("kiri");
    if (!std::filesystem::exists(program)) {
        GTEST_SKIP() << "kiri is not built";
    }
    QProcess kiri;
    // Starts from the test's own environment and then points every place the program writes to
    // into the temporary tree.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((temp / "config").string()));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((temp / "run").string()));
    environment.insert("TMPDIR", workParent());
    // Created before the program starts, as it is handed over as an existing runtime directory.
    std::filesystem::create_directories(temp / "run");
    kiri.setProcessEnvironment(environment);
    kiri.start(QString::fromStdString(program.string()), {archive});
    ASSERT_TRUE(kiri.waitForStarted());
    const auto work = temp / "tmp" / "LH_TMP0";
    // The work directory is the outward sign that the program is up. It is polled every 25 ms up
    // to 200 times, so the wait lasts about five seconds at most.
    for (int i = 0; i < 200 && !std::filesystem::exists(work); ++i) {
        QTest::qWait(25);
    }
    ASSERT_TRUE(std::filesystem::exists(work));
    // The directory alone does not show that starting is over, so the program gets a little longer
    // before the signal.
    QTest::qWait(200);
    // On Unix QProcess::terminate() sends SIGTERM.
    kiri.terminate();
    ASSERT_TRUE(kiri.waitForFinished(10000));
    EXPECT_FALSE(std::filesystem::exists(work));
    EXPECT_EQ(kiri::app::ReadProfileString(profilePath(), "IniNew", "NewFlag"), "Yes");
    // The window size is stored by the closing sequence, so finding it shows that the signal led
    // to an orderly close.
    EXPECT_FALSE(kiri::app::ReadProfileString(profilePath(), "WindowSize", "ButtonW").isEmpty());
}

TEST_F(CButtonMainDlgTest, SetupFromTheWindowMenuAppliesAtOnceAndIsStoredAtExit) {
    auto app = start(archive);
    CButtonMainDlg& window = app->buttonWindow();
    QAction* setup = nullptr;
    // Found by its command number, so the lookup does not depend on the caption, which is checked
    // separately.
    for (QAction* action : window.windowMenu()->actions()) {
        if (action->data().toInt() == CButtonMainDlg::OptionSettings) {
            setup = action;
        }
    }
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->text(), "オプション設定(&O)");
    EXPECT_TRUE(window.directoryBox()->isHidden());

    QString told;
    QFont chosen;
    // The handlers are nested because the dialogs are: each is armed just before the click that
    // opens its dialog, and that click returns only once the inner dialog has closed.
    kiri::test::answerNextModalOf<CSetupDlg>([&](CSetupDlg* dialog) {
        dialog->findChild<QCheckBox*>("IDC_FORM6")->setChecked(true); // per subdirectory
        dialog->findChild<QCheckBox*>("IDC_FORM3")->setChecked(true); // on top when minimised
        dialog->findChild<QRadioButton*>("IDC_MENU2")->setChecked(true);
        kiri::test::answerNextModalOf<QColorDialog>([](QColorDialog* colours) {
            colours->setCurrentColor(QColor(1, 2, 3));
            colours->accept();
        });
        dialog->findChild<QPushButton*>("IDC_BCOLOR")->click();
        kiri::test::answerNextModalOf<QFontDialog>([&](QFontDialog* fonts) {
            QFont big(QStringLiteral("Terminal"));
            big.setPointSize(20);
            fonts->setCurrentFont(big);
            // Read back from the dialog, which may settle on a font slightly different from the
            // one requested; the stored size has to match this one.
            chosen = fonts->currentFont();
            // The text colour step cancelled keeps the colour.
            kiri::test::answerNextModalOf<QColorDialog>(
                [](QColorDialog* colours) { colours->reject(); });
            fonts->accept();
        });
        dialog->findChild<QPushButton*>("IDC_BFONT")->click();
        // Choosing another window kind makes the OK button show a message first, and the handler
        // must dismiss it for the settings dialog to close.
        kiri::test::answerNextModalOf<QMessageBox>([&](QMessageBox* box) {
            told = box->windowTitle() + u'|' + box->text();
            box->button(QMessageBox::Ok)->click();
        });
        dialog->findChild<QPushButton*>("ID_OK")->click();
    });
    // Returns only after the whole chain of dialogs above has been worked through.
    setup->trigger();

    EXPECT_EQ(told, "ｷﾘｺ|メニューの変更は次回起動時に有効になります");
    // Applied at once: the directory box with the first directory, the
    // colour, the font, the always-on-top mark.
    EXPECT_FALSE(window.directoryBox()->isHidden());
    EXPECT_EQ(window.directoryBox()->currentIndex(), 0);
    // Selecting the first item is not enough; the list must be filtered by it as well.
    EXPECT_EQ(window.contents().DirectoryFilter(), window.directoryBox()->itemText(0));
    auto* delegate = qobject_cast<kiri::widgets::ContentsDelegate*>(window.list()->itemDelegate());
    EXPECT_EQ(delegate->colours().background, QColor(1, 2, 3));
    const qint16 stored = kiri::widgets::StoredFontSize::Of(chosen);
    // The stored size is negative and its amount is the pixel size, hence the minus sign.
    EXPECT_EQ(window.list()->font().pixelSize(), -stored);
    // The mark is set while the window is not minimised; here it comes from the settings dialog
    // and not from the menu command.
    EXPECT_TRUE(window.alwaysOnTopChecked());
    // The window kind waits for the next start.
    EXPECT_EQ(window.settings().MenuType, 0);

    window.closeSequence();
    EXPECT_EQ(kiri::app::ReadProfileString(profilePath(), "Flags", "SubDirFlag"), "1");
    EXPECT_EQ(kiri::app::ReadProfileString(profilePath(), "Flags", "MenuType"), "0");
    EXPECT_EQ(kiri::app::ReadProfileString(profilePath(), "Flags", "TopFlag"), "1");
    EXPECT_EQ(kiri::app::ReadProfileString(profilePath(), "Color", "BackColor1"),
              QString::number(0x030201));
    EXPECT_EQ(kiri::app::ReadProfileString(profilePath(), "Fonts", "FontSize1"),
              QString::number(stored));
}

TEST(CArchiverAppCommandLine, OptionsAndArchive) {
    using Action = CArchiverApp::CommandLine::Action;
    // Separate words are joined with one space, so an unquoted "my file.lzh" still names one
    // archive. A bare "--" ends the options, which lets an archive name begin with a dash. An
    // unknown option is an error and yields no archive.
    const std::tuple<QStringList, Action, QString> cases[] = {
        {{"kiri"}, Action::Run, ""},
        {{"kiri", "a.lzh"}, Action::Run, "a.lzh"},
        {{"kiri", "my", "file.lzh"}, Action::Run, "my file.lzh"},
        {{"kiri", "--help"}, Action::Help, ""},
        {{"kiri", "--version"}, Action::Version, ""},
        {{"kiri", "--bogus"}, Action::Error, ""},
        {{"kiri", "--", "-a.lzh"}, Action::Run, "-a.lzh"},
    };
    for (const auto& [arguments, action, archive] : cases) {
        const auto parsed = CArchiverApp::ParseCommandLine(arguments);
        // The arguments are added to the failure text, as all cases share this one line.
        EXPECT_EQ(parsed.action, action) << arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.archive, archive);
    }
}

} // namespace
