// The menu main window over real archives: its menu and tool buttons, the
// command states after each kind of listing, and the commands reaching the
// operations (the door's command texts recorded on their way to the real
// library); the layout and state rules as tables; the choice of window at
// start and the kind saved at exit.

#include "mainwnd/CMenuMainDlg.h"

#include "../viewers/RecordingViewers.h"
#include "app/ArchiverLibraryImpl.h"
#include "app/InstanceSlots.h"
#include "app/ProfileFile.h"
#include "contents/ContentsList.h"
#include "contents/ContentsListView.h"
#include "dialogs/HelpWindow.h"
#include "mainwnd/MenuCommandStates.h"
#include "mainwnd/MenuWindowLayout.h"
#include "operations/MessageBoxPrompts.h"
#include "startup/CArchiverApp.h"
#include "startup/MainWindowChoice.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/QtTestEnvironment.h"
#include "support/TempDir.h"
#include "viewers/ViewerToolButton.h"
#include "widgets/Panel3D.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace kiri::test {
namespace {

namespace fs = std::filesystem;
using app::ArchiveKind;
using mainwnd::CMenuMainDlg;
using mainwnd::MenuCommandStates;
using mainwnd::MenuWindowLayout;

// GoogleTest takes ownership of the environment and deletes it. Initialising a namespace-scope
// variable registers it before any test runs, so the pointer is kept only to give the call a place
// to stand.
const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

TEST(MenuWindowLayout, PlacesEveryControlByTheFormulas) {
    // bx = 8, by = 16: d = 2; a system font of 16 pixels keeps the template.
    const auto layout = MenuWindowLayout::compute(500, 300, 8, 16, 16, false, 24);
    // The list top follows from this height: 5 * by / 8 + 30 = 10 + 30 = 40. The list then ends at
    // 40 + 224 = 264, which leaves the 4 pixels above the totals.
    EXPECT_EQ(layout.toolBarHeight, 30);
    EXPECT_EQ(layout.toolBar, QRect(0, 0, 500, 30));
    EXPECT_EQ(layout.listFrame, QRect(4, 34, 492, 260));
    EXPECT_EQ(layout.list, QRect(12, 40, 476, 300 - 40 - 36));
    // Totals 4 below the list, 20 high; split at 476 / 2 + 12 - 2 = 248.
    EXPECT_EQ(layout.markedTotals, QRect(12, 268, 236, 20));
    // The right panel starts d = 2 after the left one ends (12 + 236 = 248) and stops at 250 + 238
    // = 488, the right edge of the list, so the two panels together span the list's width.
    EXPECT_EQ(layout.archiveTotals, QRect(250, 268, 238, 20));
    // Template units, scaled by bx / 4 = 2. The buttons adjoin inside a group, 8 + 24 = 32, and a
    // 6 pixel gap parts the groups: 32 + 24 = 56 against 31 * 2 = 62, and 158 + 24 = 182 against
    // 94 * 2 = 188.
    const int templateX[] = {4, 16, 31, 43, 55, 67, 79, 94, 106};
    for (int i = 0; i < MenuWindowLayout::ToolCount; ++i) {
        EXPECT_EQ(layout.tools[size_t(i)], QRect(templateX[i] * 2, 2, 24, 24)) << i;
    }

    const auto directories = MenuWindowLayout::compute(500, 300, 8, 16, 16, true, 24);
    // The box's rectangle is its 24 pixel row plus 120 more, so it reaches down over the list.
    // Only the row takes room from the list.
    EXPECT_EQ(directories.directoryBox, QRect(12, 40, 476, 24 + 120));
    // The list top moves down by the row, 40 + 24 = 64, and the height shrinks by the same amount
    // to 200, so the bottom edge stays at 264 and the totals need not move.
    EXPECT_EQ(directories.list, QRect(12, 64, 476, 300 - 64 - 36));
}

TEST(MenuWindowLayout, ASmallSystemFontSpreadsTheToolsOverATallerBar) {
    // bx = 6, by = 12: d = 1, bx/4 = 1; the end button keeps its place.
    const auto layout = MenuWindowLayout::compute(400, 250, 6, 12, 12, false, 20);
    EXPECT_EQ(layout.toolBarHeight, 28);
    // The end button is checked alone because it keeps the template place, 4 * 6 / 4 = 6, and sits
    // at y = 1, while the loop below expects y = 2 for the others.
    EXPECT_EQ(layout.tools[0], QRect(6, 1, 24, 24));
    // Entry i - 1 belongs to tool i. Neighbours stay 24 apart so the fixed 24 pixel buttons do not
    // overlap; the group gaps come to 63 - 54 = 9 and 191 - 183 = 8 pixels.
    const int x[] = {30, 63, 87, 111, 135, 159, 183 + 8, 215};
    for (int i = 1; i < MenuWindowLayout::ToolCount; ++i) {
        EXPECT_EQ(layout.tools[size_t(i)], QRect(x[i - 1], 2, 24, 24)) << i;
    }
    // Integer division matters here: 60 / 8 gives 7, so the list starts at 35.
    EXPECT_EQ(layout.list.top(), 5 * 12 / 8 + 28);
}

// The output repeats the six input states and adds a seventh, which equals the extract state in
// each row. The one row where an input changes on the way is the failed LZH listing, where packing
// goes from unset to on.
TEST(MenuCommandStates, FollowTheOperationsAndMarks) {
    using contents::CommandStates;
    const auto on = std::optional<bool>(true);
    const auto off = std::optional<bool>(false);
    // An optional without a value stands for leaving the command as it is. Marking entries, for
    // example, says nothing about packing, so packing keeps the state the listing gave it.
    const std::optional<bool> same;
    struct Case {
        const char* situation;
        CommandStates in;
        ArchiveKind kind;
        MenuCommandStates out;
    } cases[] = {
        {"listed LZH",
         {off, on, off, off, on, on},
         ArchiveKind::Lzh,
         {off, on, off, off, on, on, off}},
        {"listed ZIP",
         {off, same, off, off, on, on},
         ArchiveKind::Zip,
         {off, same, off, off, on, on, off}},
        {"marked",
         {on, same, on, on, same, same},
         ArchiveKind::Lzh,
         {on, same, on, on, same, same, on}},
        {"listing failed, LZH",
         {off, same, off, off, off, off},
         ArchiveKind::Lzh,
         {off, on, off, off, off, off, off}},
        {"listing failed, ZIP",
         {off, same, off, off, off, off},
         ArchiveKind::Zip,
         {off, same, off, off, off, off, off}},
        {"stoppable extraction",
         {off, off, off, off, off, off},
         ArchiveKind::Lzh,
         {off, off, off, off, off, off, off}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MenuCommandStates::From(c.in, c.kind), c.out) << c.situation;
    }
}

TEST(MainWindowChoice, MenuTypeChoosesTheWindowAndSaysWhatItCannotRead) {
    struct Case {
        const char* value; // nullptr: the key is missing
        app::MainWindowKind kind;
        bool problem;
    } cases[] = {{nullptr, app::MainWindowKind::ButtonPanel, false},
                 {"1", app::MainWindowKind::ButtonPanel, false},
                 {"0", app::MainWindowKind::PullDownMenu, false},
                 {" 0 ", app::MainWindowKind::PullDownMenu, false},
                 {"2", app::MainWindowKind::ButtonPanel, true},
                 {"-1", app::MainWindowKind::ButtonPanel, true},
                 {"menu", app::MainWindowKind::ButtonPanel, true},
                 {"", app::MainWindowKind::ButtonPanel, true}};
    for (const Case& c : cases) {
        const QString value = QString::fromUtf8(c.value ? c.value : "");
        // The pointer tells a missing key from one that is present. Null gives the button panel
        // without a problem text, while an unreadable value gives the same window and has
        // something to report, so both results are checked.
        const auto choice = app::MainWindowChoice::FromValue(c.value ? &value : nullptr);
        EXPECT_EQ(choice.kind, c.kind) << (c.value ? c.value : "(missing)");
        EXPECT_EQ(!choice.problem.isEmpty(), c.problem) << (c.value ? c.value : "(missing)");
    }
}

// The real library, with every command text recorded on its way.
class RecordingDoor : public app::ArchiverLibrary {
public:
    app::ArchiverRun run(ArchiveKind kind, const std::string& command,
                         const std::filesystem::path& workingDirectory,
                         QWidget* inputWindow) override {
        // Recorded before the call is passed on, so the text is kept even when the real library
        // reports a failure.
        commands.push_back(command);
        return real.run(kind, command, workingDirectory, inputWindow);
    }
    bool zipAvailable() const override { return real.zipAvailable(); }
    // The two mode setters are passed on but not recorded, so the list holds nothing but the texts
    // given to run().
    void setLhaBackgroundMode(int flag) override { real.setLhaBackgroundMode(flag); }
    void setLhaCursorMode(int flag) override { real.setLhaCursorMode(flag); }

    // The first command beginning with `start`, or empty.
    std::string find(const std::string& start) const {
        for (const std::string& command : commands) {
            // Searching backwards from position 0 can match at the very start only, which makes
            // this a prefix test. Callers include the trailing blank, as in "e ", so that a longer
            // word with the same first letter does not match.
            if (command.rfind(start, 0) == 0) {
                return command;
            }
        }
        return {};
    }

    // Public so that SetUp can build the archive through it directly; that command then stays out
    // of the recorded list and cannot be mistaken for one of the window's.
    app::ArchiverLibraryImpl real;
    std::vector<std::string> commands;
};

// Every question answered OK or Yes, the texts kept.
class AnsweringPrompts : public operations::MessageBoxPrompts {
public:
    // The list is held by reference and belongs to the fixture, so it must outlive the prompts and
    // the window that uses them.
    AnsweringPrompts(QWidget* window, const QString& profilePath, QStringList& messages)
        : MessageBoxPrompts(window, profilePath), messages_(messages) {}
    operations::MessageAnswer Message(const QString& text, const QString&, operations::MessageIcon,
                                      operations::MessageButtons buttons, bool) override {
        messages_ << text;
        // The answer has to be one the question offers: boxes with an OK button get Ok, and the
        // remaining button sets get Yes. Returning at once means that no message box waits for a
        // user in the middle of a command.
        return buttons == operations::MessageButtons::Ok ||
                       buttons == operations::MessageButtons::OkCancel
                   ? operations::MessageAnswer::Ok
                   : operations::MessageAnswer::Yes;
    }

private:
    QStringList& messages_;
};

// Gives each test its own temporary directory with a profile, an LZH archive of two entries and an
// output directory. The windows opened here talk to the real archiver, while prompts, viewers,
// setup and associations are replaced by recorders that the tests read back.
class CMenuMainDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME"}) {
            // The variables are set for the whole process. Under the XDG rules, settings, file
            // associations and application entries are looked up in these directories, so pointing
            // them into the temporary directory keeps the user's and the system's own out of the
            // results.
            qputenv(name, Q(temp / name).toUtf8());
        }
        qputenv("XDG_DATA_DIRS", Q(temp / "XDG_DATA_DIRS").toUtf8());
        fs::create_directories(temp / "tmp");
        fs::create_directories(temp / "out");
        // MenuType=0 selects the pull-down menu window, and DefDir is the directory that the
        // extract command is later expected to name. Tests that need other settings overwrite the
        // file before they open a window.
        writeFile(profilePath(), "[IniNew]\nNewFlag=Yes\n[Flags]\nMenuType=0\nUnpackFlag=0\n"
                                 "EndFlag=1\nFontFlag=1\nViewFlag=1\n[Path]\nDefDir=" +
                                     (temp / "out").string() + "\n");
        makeTree(temp / "files", {{"readme.txt", "read me\n"}, {"src/main.c", "int main;\n"}});
        archive = temp / "doc.lzh";
        // Run from inside the tree so the entries get relative names, readme.txt and src/main.c,
        // which the expected command texts rely on.
        const auto made =
            door.real.run(ArchiveKind::Lzh, "a -x " + archive.string() + " readme.txt src/main.c",
                          temp / "files");
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_EQ(made.result, 0) << made.output;
    }
    void TearDown() override {
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            qunsetenv(name);
        }
        // The help window is reached through a static accessor and not through the main window, so
        // it is closed here to keep it from showing up in the next test.
        dialogs::HelpWindow::closeHelp();
    }

    fs::path profilePath() const { return temp / "XDG_CONFIG_HOME" / "kiri" / "KIRI.INI"; }

    // The callbacks capture the fixture, so the window must not outlive it. Everything is set in
    // the context before the constructor sees it, and initialise() comes before show().
    std::unique_ptr<CMenuMainDlg> open(const QString& commandLine) {
        mainwnd::MainWindowContext context{door, profile, slot, commandLine, Q(temp / "tmp"), {}};
        context.prompts = [this](QWidget* window, const QString& path) {
            return std::make_unique<AnsweringPrompts>(window, path, messages);
        };
        context.viewers = [this](QWidget*) {
            auto made = std::make_unique<RecordingViewers>();
            // Ownership goes to the caller and the fixture keeps a plain pointer, which is valid
            // only as long as the new owner keeps the object. A later window replaces it.
            viewers = made.get();
            return made;
        };
        context.starter = [this] {
            auto made = std::make_unique<RecordingStarter>();
            starter = made.get();
            return made;
        };
        // Recording the parent window instead of opening the dialog lets the command return at
        // once and shows which window it was asked for.
        context.openSetup = [this](QWidget* window) { setupOver << window; };
        context.openAssociations = [this](QWidget*, const QString& fileName) {
            associationsFor << fileName;
        };
        auto window = std::make_unique<CMenuMainDlg>(context);
        window->initialise();
        window->show();
        return window;
    }

    // The states of extract, pack, delete, view, select all, sort and run
    // by association: menu item, then tool button ("-" for none).
    static std::string states(CMenuMainDlg& window) {
        const std::pair<int, const char*> commands[] = {
            {CMenuMainDlg::Extract, "UNPACK"},        {CMenuMainDlg::Pack, "PACK"},
            {CMenuMainDlg::Delete, "DELETE"},         {CMenuMainDlg::View, "VIEW"},
            {CMenuMainDlg::SelectAll, "SELALL"},      {CMenuMainDlg::Sort, "SORT"},
            {CMenuMainDlg::RunByAssociation, nullptr}};
        std::string text;
        for (const auto& [command, tool] : commands) {
            // One digit per command, in the order of the table: "0100110" means that pack, select
            // all and sort are on and the other four are off.
            text += window.commandAction(command)->isEnabled() ? '1' : '0';
            if (tool) {
                // The digit comes from the menu item alone, so a tool button that disagrees is
                // reported here. Running by association has no button and skips this check.
                const bool enabled = window.toolButton(QString::fromLatin1(tool))->isEnabled();
                EXPECT_EQ(enabled, window.commandAction(command)->isEnabled()) << tool;
            }
        }
        return text;
    }

    static void markAll(CMenuMainDlg& window) {
        window.runCommand(CMenuMainDlg::SelectAll);
        // Also guards against a greyed select all, which would leave the count short. A fatal
        // failure returns from this helper only; the calling test goes on.
        ASSERT_EQ(window.contents().MarkedCount(), window.contents().model().rowCount());
    }

    // Must stay the first member: the profile and the slot below build their paths from it during
    // construction, and it has to be destroyed after them.
    TempDir temp;
    fs::path archive;
    RecordingDoor door;
    app::ProfileFile profile{Q(profilePath())};
    app::InstanceSlot slot{Q(temp / "slots")};
    QStringList messages;
    // Null until the window asks for its viewers, so tests read it only after open().
    RecordingViewers* viewers = nullptr;
    RecordingStarter* starter = nullptr;
    QList<QWidget*> setupOver;
    QStringList associationsFor;
};

TEST_F(CMenuMainDlgTest, MenuAndToolBarAsTheWindowStarts) {
    auto window = open({});
    // A first start is wide enough for every menu title: none is hidden
    // behind the bar's extension button.
    auto* bar = window->findChild<QMenuBar*>("Menu133");
    ASSERT_NE(bar, nullptr);
    for (QAction* title : bar->actions()) {
        // The right edge of a QRect is its last pixel, left + width - 1, so a title that just fits
        // has right() equal to the bar's width less one.
        EXPECT_TRUE(bar->actionGeometry(title).right() < bar->width())
            << title->text().toStdString();
    }
    struct Item {
        int command;
        const char* text;
        bool enabled;
    } items[] = {
        {32769, "LZHﾌｧｲﾙを開く(&O)...", true},  {32770, "KIRIの終了(&X)", true},
        {32771, "解凍(&E)...", false},          {32772, "圧縮(&P)...", true},
        {32773, "削除(&D)...", false},          {32774, "閲覧(&V)...", false},
        {32776, "全選択(&A)", false},           {32787, "ソートの指定(&S)...", false},
        {32789, "関連付け実行(&G)", false},     {32778, "関連付けを設定(&K)...", true},
        {32777, "オプション設定(&O)...", true}, {32779, "ヘルプ目次(&I)        F1", true},
        {32780, "ヘルプの使い方(&S)", true},    {32781, "バージョン情報(&V)", true},
    };
    for (const Item& item : items) {
        QAction* action = window->commandAction(item.command);
        // Stops the test on an unknown number before the pointer is used in the lines below.
        ASSERT_NE(action, nullptr) << item.command;
        EXPECT_EQ(action->text(), QString::fromUtf8(item.text)) << item.command;
        EXPECT_EQ(action->isEnabled(), item.enabled) << item.command;
        // The accelerators are the event filter's; no item has a shortcut.
        EXPECT_TRUE(action->shortcut().isEmpty()) << item.command;
    }
    QStringList menus;
    // The order counts as well as the texts, since the lists are compared as a whole.
    for (QAction* menu : window->menuBar()->actions()) {
        menus << menu->text();
    }
    EXPECT_EQ(menus, (QStringList{"ﾌｧｲﾙ(&F)", "編集(&R)", "ｿｰﾄ(&S)", "関連付け(&L)", "設定(&O)",
                                  "ﾍﾙﾌﾟ(&H)"}));

    struct Tool {
        const char* name;
        int id;
        const char* tip;
    } tools[] = {{"END", 102, "終了"},      {"OPEN", 101, "開く"},   {"UNPACK", 215, "解凍"},
                 {"PACK", 216, "圧縮"},     {"DELETE", 217, "削除"}, {"VIEW", 218, "閲覧"},
                 {"SELALL", 219, "全選択"}, {"SORT", 221, "ソート"}, {"HELP", 220, "ヘルプ"}};
    for (const Tool& t : tools) {
        auto* tool = window->toolButton(QString::fromLatin1(t.name));
        ASSERT_NE(tool, nullptr) << t.name;
        EXPECT_EQ(tool->property("controlId").toInt(), t.id) << t.name;
        // The button's own drawing state must agree with Qt's enabled flag: "U" when enabled, "X"
        // when greyed.
        EXPECT_EQ(tool->State(), tool->isEnabled() ? "U" : "X") << t.name;
        EXPECT_EQ(tool->toolTip(), QString::fromUtf8(t.tip)) << t.name;
    }
    for (const char* panel : {"IDC_FILESIZE", "IDC_FILESEL", "IDC_PANEL3D1", "IDC_PANEL3D4"}) {
        auto* found = window->findChild<widgets::Panel3D*>(QString::fromLatin1(panel));
        ASSERT_NE(found, nullptr) << panel;
        EXPECT_EQ(found->focusPolicy(), Qt::NoFocus) << panel;
    }
    EXPECT_EQ(window->findChild<widgets::Panel3D*>("IDC_FILESEL")->caption(),
              "選択 0 file(s), 0 bytes");
    // Without an archive, packing is the only one of the seven that can be used, as it can start
    // from nothing.
    EXPECT_EQ(states(*window), "0100000");

    // The window menu holds the one command of its own.
    QStringList windowItems;
    for (QAction* action : window->windowMenu()->actions()) {
        if (!action->isSeparator()) {
            windowItems << action->text();
        }
    }
    EXPECT_EQ(windowItems, QStringList{"アイコン化時常にトップ表示(&T)"});
    // Restored, the command toggles only its mark.
    window->runCommand(CMenuMainDlg::AlwaysOnTop);
    EXPECT_TRUE(window->alwaysOnTopChecked());
    EXPECT_FALSE(window->isTopmost());
    // The second run takes the mark away again, which shows that the command is a toggle.
    window->runCommand(CMenuMainDlg::AlwaysOnTop);
    EXPECT_FALSE(window->alwaysOnTopChecked());
}

TEST_F(CMenuMainDlgTest, ControlsFollowTheLayoutAndEnterOnAToolDoesNothing) {
    auto window = open(Q(archive));
    window->resize(420, 600);
    // Lets pending resize and layout events run before any geometry is read.
    QCoreApplication::processEvents();
    const MenuWindowLayout layout = window->currentLayout();
    // The layout counts from the top of the tool bar, while widget positions count from the top of
    // the window, so each expected rectangle is moved down by the height of the menu bar.
    const QPoint below(0, window->menuBar()->height());
    EXPECT_EQ(window->list()->geometry(), layout.list.translated(below));
    EXPECT_EQ(window->findChild<widgets::Panel3D*>("IDC_FILESIZE")->geometry(),
              layout.archiveTotals.translated(below));
    // Index 7 is the sort button: the tools are numbered from 0 in bar order, from END to HELP.
    EXPECT_EQ(window->toolButton("SORT")->geometry(), layout.tools[7].translated(below));
    EXPECT_EQ(window->toolButton("SORT")->size(), QSize(24, 24));

    // Enter on a tool button presses nothing; Esc closes the window.
    window->toolButton("SELALL")->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Return);
    // Had Enter pressed the focused button, both entries would be marked, so a count of 0 shows
    // that the key did nothing.
    EXPECT_EQ(window->contents().MarkedCount(), 0);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->hasEnded());
}

TEST_F(CMenuMainDlgTest, CommandStatesAfterEachKindOfListing) {
    {
        // Each case has its own block and ends its window with done(), so that one window is gone
        // before the next opens on the same profile and slot.
        auto window = open(Q(archive));
        EXPECT_EQ(window->windowTitle(), " ｷﾘｺ 《" + Q(archive) + "》");
        EXPECT_EQ(states(*window), "0100110");
        markAll(*window);
        EXPECT_EQ(states(*window), "1111111");
        window->contents().selection().clearSelection();
        // The selection is cleared behind the window's back, so the test asks for the update
        // itself; the commands that need marks are then expected to be grey again.
        window->contents().UpdateMarkedTotals();
        EXPECT_EQ(states(*window), "0100110");
        window->done(1);
    }
    {
        // A ZIP archive: packing is greyed; marks do not bring delete back.
        writeFile(temp / "files" / "z.txt", "zip me\n");
        const fs::path zip = temp / "z.zip";
        // Uses the system's zip program, which must be installed. The -j option stores the bare
        // file name without its directories.
        ASSERT_EQ(runProcess({"zip", "-q", "-j", zip.string(), (temp / "files" / "z.txt").string()})
                      .exitCode,
                  0);
        auto window = open(Q(zip));
        EXPECT_EQ(states(*window), "0000110");
        markAll(*window);
        // Compared with the LZH archive's "1111111", pack and delete stay off even with everything
        // marked.
        EXPECT_EQ(states(*window), "1001111");
        window->done(1);
    }
    {
        // A listing that fails goes back to no archive, packing on.
        writeFile(temp / "broken.lzh", "not an archive at all");
        QString told;
        // Has to be armed before open(): the error box is modal and comes up while the window is
        // still starting, so open() would not return to a later call.
        answerNextModal([&told](QWidget* modal) {
            told = modal->objectName();
            modal->close();
        });
        auto window = open(Q(temp / "broken.lzh"));
        EXPECT_EQ(told, "ErrorBox");
        EXPECT_EQ(states(*window), "0100000");
        window->done(1);
    }
}

TEST_F(CMenuMainDlgTest, EveryCommandReachesItsOperation) {
    auto window = open(Q(archive));
    markAll(*window);

    window->runCommand(CMenuMainDlg::Extract);
    // The text is compared exactly, blanks included. It names one entry although two are marked,
    // and find() returns the first such command, the one for readme.txt.
    EXPECT_EQ(door.find("e "),
              "e -m0 -p " + archive.string() + "  " + (temp / "out").string() + "/ readme.txt");
    // The command also went through to the real library, so the file itself must be there with its
    // contents.
    EXPECT_EQ(readFile(temp / "out" / "readme.txt"), "read me\n");

    markAll(*window);
    window->runCommand(CMenuMainDlg::View);
    ASSERT_NE(viewers, nullptr);
    // Two entries are marked but one view is expected, that of the first.
    ASSERT_EQ(viewers->calls.size(), 1u);
    EXPECT_EQ(viewers->calls[0].content, "read me\n");

    markAll(*window);
    window->runCommand(CMenuMainDlg::Associations);
    // As with viewing, only the first marked entry is handed on.
    EXPECT_EQ(associationsFor, QStringList{"readme.txt"});
    window->runCommand(CMenuMainDlg::OptionSettings);
    ASSERT_EQ(setupOver.size(), 1);
    EXPECT_EQ(setupOver[0], window.get());

    window->runCommand(CMenuMainDlg::HelpOnHelp);
    ASSERT_NE(dialogs::HelpWindow::existing(), nullptr);
    EXPECT_EQ(dialogs::HelpWindow::existing()->source(), dialogs::HelpWindow::usingHelpUrl());
    window->runCommand(CMenuMainDlg::HelpContents);
    EXPECT_EQ(dialogs::HelpWindow::existing()->source(), dialogs::HelpWindow::contentsUrl());

    // The casts to int give every pair the same type; without that the braced list could not be
    // deduced as one initializer list.
    for (const auto& [command, dialog] :
         {std::pair{int(CMenuMainDlg::FileOpen), "COpenFileDlg"},
          std::pair{int(CMenuMainDlg::Pack), "COpenFileDlg"},
          std::pair{int(CMenuMainDlg::Sort), "CSortDlg"},
          std::pair{int(CMenuMainDlg::VersionInformation), "CAboutDlg"}}) {
        QString shown;
        // Answers a single dialog, so it is armed again on each pass, before the command that
        // would otherwise block in its modal loop.
        answerNextModal([&shown](QWidget* modal) {
            shown = modal->metaObject()->className();
            // The meta-object gives the name with its namespaces. Cutting after the last colon
            // leaves the class, and a name without a colon stays whole, because -1 + 1 is 0.
            shown = shown.mid(shown.lastIndexOf(u':') + 1);
            modal->close();
        });
        window->runCommand(command);
        EXPECT_EQ(shown, QString::fromLatin1(dialog)) << command;
    }

    markAll(*window);
    // Comes after the other operations because it empties the archive they need. Unlike
    // extraction, one command names both entries.
    window->runCommand(CMenuMainDlg::Delete);
    EXPECT_EQ(door.find("d "), "d -p " + archive.string() + "   readme.txt src/main.c");
    EXPECT_EQ(window->contents().EntryCount(), 0);

    window->runCommand(CMenuMainDlg::Exit);
    EXPECT_TRUE(window->hasEnded());
}

TEST_F(CMenuMainDlgTest, RunByAssociationRunsTheFirstMarkedEntry) {
    auto window = open(Q(archive));
    window->runCommand(CMenuMainDlg::RunByAssociation); // greyed: nothing marked
    EXPECT_TRUE(viewers->calls.empty());
    markAll(*window);
    // Goes through the menu action this time, so the path from the menu item to the command is
    // covered too. QAction ignores trigger() while it is disabled, so the marks have to come
    // first.
    window->commandAction(CMenuMainDlg::RunByAssociation)->trigger();
    // No application is associated here: the document opens in the viewer.
    ASSERT_EQ(viewers->calls.size(), 1u);
    EXPECT_EQ(viewers->calls[0].content, "read me\n");
}

TEST_F(CMenuMainDlgTest, StartsFromMenuTypeAndSavesTheKindThatRan) {
    const QString slotDir = Q(temp / "app-slots");
    // Performs one whole program run: start, note the kind, close. The program object is destroyed
    // on return, so the next call has only the profile to learn from. The slot directory is
    // separate from the fixture's own.
    auto run = [&] {
        app::CArchiverApp program(door, {}, {Q(profilePath()), slotDir, Q(temp / "tmp"), {}});
        program.Start();
        const auto kind = program.mainWindowKind();
        program.mainWindow().closeSequence();
        return kind;
    };
    EXPECT_EQ(run(), app::MainWindowKind::PullDownMenu);
    EXPECT_EQ(app::ReadProfileString(Q(profilePath()), "Flags", "MenuType"), "0");

    // Without MenuType the button panel runs, and stays the window next time.
    writeFile(profilePath(), "[IniNew]\nNewFlag=Yes\n[Flags]\nEndFlag=1\n");
    EXPECT_EQ(run(), app::MainWindowKind::ButtonPanel);
    EXPECT_EQ(app::ReadProfileString(Q(profilePath()), "Flags", "MenuType"), "1");
    // Nothing is written between the two runs, so this one reads the 1 that the run before it
    // saved.
    EXPECT_EQ(run(), app::MainWindowKind::ButtonPanel);

    // A value that is neither is told, and the button panel's 1 is saved.
    writeFile(profilePath(), "[IniNew]\nNewFlag=Yes\n[Flags]\nMenuType=7\n");
    QString told;
    // Armed before run(), as the message appears during the start. The label is looked up by the
    // object name Qt gives to the text of a QMessageBox.
    answerNextModal([&told](QWidget* modal) {
        told = modal->findChild<QLabel*>("qt_msgbox_label")->text();
        modal->close();
    });
    EXPECT_EQ(run(), app::MainWindowKind::ButtonPanel);
    EXPECT_TRUE(told.contains("MenuType=\"7\"")) << told.toStdString();
    EXPECT_EQ(app::ReadProfileString(Q(profilePath()), "Flags", "MenuType"), "1");
}

TEST_F(CMenuMainDlgTest, UsesTheKeysEndingInTwo) {
    // Each setting that ends in 2, and the MainW and MainH pair, has a counterpart with a
    // different value, so reading the wrong key changes a result below. The file must be rewritten
    // before open().
    writeFile(profilePath(), "[IniNew]\nNewFlag=Yes\n[Flags]\nMenuType=0\n[WindowSize]\n"
                             "MainW=520\nMainH=410\nButtonW=300\nButtonH=200\n[Color]\n"
                             "BackColor1=255\nBackColor2=65280\nSelColor1=0\nSelColor2=16711680\n"
                             "[Fonts]\nFontName2=Terminal\nFontSize2=-17\nFontSize1=9\n");
    auto window = open({});
    EXPECT_EQ(window->size(), QSize(520, 410));
    // The stored size is negative, -17, and its magnitude is used as the height in pixels.
    EXPECT_EQ(window->list()->font().pixelSize(), 17);
    // Red is in the lowest byte of the stored number: 65280 is 255 * 256, which puts 255 in the
    // green part and 0 in the others.
    EXPECT_EQ(window->list()->palette().color(QPalette::Base), QColor(0, 255, 0));
    // A black SelColor1 leaves the menu window's own SelColor2 as chosen.
    EXPECT_EQ(window->settings().SelColor2, 16711680u);
    // Changes the size from the stored 520 by 410, so that the saved width can only come from the
    // window as it closed.
    window->setGeometry(QRect(30, 40, 530, 420));
    window->done(1);
    EXPECT_EQ(app::ReadProfileString(Q(profilePath()), "WindowSize", "MainW"), "530");
    // Closing the menu window must leave the other window's stored size as it was.
    EXPECT_EQ(app::ReadProfileString(Q(profilePath()), "WindowSize", "ButtonW"), "300");
    EXPECT_EQ(app::ReadProfileString(Q(profilePath()), "Color", "SelColor2"), "16711680");
}

} // namespace
} // namespace kiri::test
