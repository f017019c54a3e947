// The Ctrl+letter accelerators in both main windows, over real archives:
// the nine commands with AccKey as the settings file holds it at each key,
// the commands that are unavailable, the letters that go on to the window,
// and the viewer keeping Ctrl+V for pasting.

#include "mainwnd/AcceleratorFilter.h"

#include "../viewers/RecordingViewers.h"
#include "app/ArchiverLibraryImpl.h"
#include "app/InstanceSlots.h"
#include "app/ProfileFile.h"
#include "contents/ContentsList.h"
#include "contents/ContentsListView.h"
#include "mainwnd/AcceleratorKeys.h"
#include "mainwnd/CButtonMainDlg.h"
#include "mainwnd/CMenuMainDlg.h"
#include "operations/MessageBoxPrompts.h"
#include "support/Files.h"
#include "support/QtTestEnvironment.h"
#include "support/TempDir.h"
#include "viewers/CViewerEdit.h"
#include "viewers/WindowEntryViewers.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace kiri::test {
namespace {

namespace fs = std::filesystem;
using app::ArchiveKind;
using app::MainWindowKind;
using mainwnd::AcceleratorKeys;

// Registering runs during static initialisation, before any test starts. GoogleTest takes
// ownership of the pointer, so nothing here deletes it; the variable exists to make the call
// happen.
const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Each row checks two separate answers: where the letter is found, and whether the text as a whole
// has a problem. Both can hold at once: in "FEPDDASKO" the D is still found at 3, yet the repeated
// D at 4 makes the text a bad one.
TEST(AcceleratorKeys, FirstCapitalWinsAndBadTextsAreNamed) {
    struct Case {
        const char* text;
        char letter;
        int index;
        bool problem;
    } cases[] = {
        {"FEPDVASKO", 'F', 0, false}, {"FEPDVASKO", 'O', 8, false},  {"FEPDVASKO", 'Z', -1, false},
        {"FEPZVASKO", 'Z', 3, false}, {"FEPDVASKO", 'f', -1, false}, // only capitals match
        {"fepdvasko", 'F', -1, true}, {"FEPDDASKO", 'D', 3, true},   {"FEPD", 'D', 3, true},
        {"FEPD", 'V', -1, true},      {"FEPDVASKOZ", 'Z', -1, true}, // past the ninth is not read
        {"", 'F', -1, true},          {"FEP1VASKO", '1', 3, true},
    };
    for (const Case& c : cases) {
        const AcceleratorKeys keys(QString::fromLatin1(c.text));
        // The index is the command's number, so a letter takes over the command whose place it
        // fills: Z in "FEPZVASKO" is 3, where "FEPDVASKO" has D.
        EXPECT_EQ(keys.Find(QChar(c.letter)), c.index) << c.text << " " << c.letter;
        EXPECT_EQ(!keys.Problem().isEmpty(), c.problem) << c.text;
    }
}

// Every question answered OK or Yes.
class YesPrompts : public operations::MessageBoxPrompts {
public:
    using MessageBoxPrompts::MessageBoxPrompts;
    // Answers without showing a box, so extract and delete run to their end inside the key press
    // that starts them. Ok and OkCancel get Ok; the remaining button sets get Yes.
    operations::MessageAnswer Message(const QString&, const QString&, operations::MessageIcon,
                                      operations::MessageButtons buttons, bool) override {
        return buttons == operations::MessageButtons::Ok ||
                       buttons == operations::MessageButtons::OkCancel
                   ? operations::MessageAnswer::Ok
                   : operations::MessageAnswer::Yes;
    }
};

// Counts the Ctrl+letter presses a widget receives.
class KeySpy : public QObject {
public:
    QList<int> keys;
    // Records a letter whatever its modifiers. The range check also drops the press of the Ctrl
    // key itself, which QTest sends ahead of the letter. The cast comes before the type test, but
    // the pointer is read only once the event is known to be a key press.
    bool eventFilter(QObject*, QEvent* event) override {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyPress && key->key() >= Qt::Key_A &&
            key->key() <= Qt::Key_Z) {
            keys << key->key();
        }
        // False passes the event on, so the watched widget behaves as it would without the spy.
        return false;
    }
};

// Runs each test on a real archive of two files, once for each kind of main window. Windows are
// locals of the test bodies, so they are gone before the fixture members that their callbacks
// reach through `this`.
class AcceleratorFilterTest : public ::testing::TestWithParam<MainWindowKind> {
protected:
    // The variables must be set before a window opens, so that settings are looked up under the
    // temporary directory and not in the user's own.
    void SetUp() override {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME"}) {
            qputenv(name, Q(temp / name).toUtf8());
        }
        qputenv("XDG_DATA_DIRS", Q(temp / "XDG_DATA_DIRS").toUtf8());
        fs::create_directories(temp / "tmp");
        fs::create_directories(temp / "out");
        // DefDir is the directory that extracted() lists. No AccKey is written here, so a test
        // that does not add one runs on the default letters.
        writeFile(profilePath(), "[IniNew]\nNewFlag=Yes\n[Flags]\nUnpackFlag=0\nEndFlag=0\n"
                                 "FontFlag=1\nViewFlag=1\n[Path]\nDefDir=" +
                                     (temp / "out").string() + "\n");
        makeTree(temp / "files", {{"a.txt", "aaa\n"}, {"b.txt", "bbb\n"}});
        archive = temp / "doc.lzh";
        const auto made =
            door.run(ArchiveKind::Lzh, "a " + archive.string() + " a.txt b.txt", temp / "files");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on an
        // archive that was not made.
        ASSERT_EQ(made.result, 0) << made.output;
    }
    void TearDown() override {
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            qunsetenv(name);
        }
    }

    fs::path profilePath() const { return temp / "XDG_CONFIG_HOME" / "kiri" / "KIRI.INI"; }

    // The window of the kind under test on `commandLine`, with the filter
    // the program installs. `realViewers`: the program's own viewers.
    std::unique_ptr<mainwnd::MainWindowBase> open(const QString& commandLine,
                                                  bool realViewers = false) {
        mainwnd::MainWindowContext context{door, profile, slot, commandLine, Q(temp / "tmp"), {}};
        context.prompts = [](QWidget* window, const QString& path) {
            return std::make_unique<YesPrompts>(window, path);
        };
        context.viewers = [this,
                           realViewers](QWidget* window) -> std::unique_ptr<viewers::EntryViewers> {
            // With the real viewers the `viewers` member stays null, so such a test must not read
            // the recorded calls.
            if (realViewers) {
                return std::make_unique<viewers::WindowEntryViewers>(window, &profile);
            }
            auto made = std::make_unique<RecordingViewers>();
            // The window takes the ownership; this plain pointer is for looking at the calls and
            // is valid only as long as the window keeps its viewers.
            viewers = made.get();
            return made;
        };
        context.openSetup = [this](QWidget*) { ++setups; };
        context.openAssociations = [this](QWidget*, const QString& fileName) {
            associationsFor << fileName;
        };
        std::unique_ptr<mainwnd::MainWindowBase> window;
        if (GetParam() == MainWindowKind::PullDownMenu) {
            window = std::make_unique<mainwnd::CMenuMainDlg>(context);
        } else {
            window = std::make_unique<mainwnd::CButtonMainDlg>(context);
        }
        // A filter on the application sees a key before the filters of the receiving widget do. A
        // KeySpy on the list therefore records just the letters that this filter lets through.
        QApplication::instance()->installEventFilter(
            new mainwnd::AcceleratorFilter(*window, profile.path()));
        window->initialise();
        window->show();
        return window;
    }

    static void ctrl(mainwnd::MainWindowBase& window, Qt::Key key) {
        QTest::keyClick(window.list(), key, Qt::ControlModifier);
    }
    // The class of the modal dialog Ctrl+`key` opens (closed at once), or
    // empty when none opens.
    static QString dialogOf(mainwnd::MainWindowBase& window, Qt::Key key) {
        QString shown;
        QTimer watch;
        // The timer has to run before the key is sent: a modal dialog holds up ctrl() in its own
        // event loop, and the tick arrives inside that loop. When no dialog opens, ctrl() returns
        // and `shown` is still empty.
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != &window) {
                // Stopped before the dialog is closed, so that a later tick cannot overwrite the
                // name.
                watch.stop();
                shown = QString::fromLatin1(modal->metaObject()->className());
                // Cuts off the namespaces: "a::b::CSortDlg" becomes "CSortDlg". Without a colon
                // lastIndexOf gives -1, and mid(0) keeps the whole name.
                shown = shown.mid(shown.lastIndexOf(u':') + 1);
                modal->close();
            }
        });
        watch.start();
        ctrl(window, key);
        return shown;
    }
    std::vector<std::string> extracted() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp / "out")) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    // `temp` must stay first: the initialisers of `profile` and `slot` build their paths from it,
    // and members are constructed in the order of declaration.
    TempDir temp;
    fs::path archive;
    app::ArchiverLibraryImpl door;
    app::ProfileFile profile{Q(profilePath())};
    app::InstanceSlot slot{Q(temp / "slots")};
    RecordingViewers* viewers = nullptr;
    int setups = 0;
    QStringList associationsFor;
};

TEST_P(AcceleratorFilterTest, TheNineCommandsAndTheUnavailableOnes) {
    auto window = open(Q(archive));
    auto& contents = window->contents();

    // Nothing marked: extract, delete and view do nothing.
    for (Qt::Key key : {Qt::Key_E, Qt::Key_D, Qt::Key_V}) {
        EXPECT_EQ(dialogOf(*window, key), QString()) << key;
    }
    EXPECT_TRUE(extracted().empty());
    EXPECT_TRUE(viewers->calls.empty());

    EXPECT_EQ(dialogOf(*window, Qt::Key_F), "COpenFileDlg");
    EXPECT_EQ(dialogOf(*window, Qt::Key_P), "COpenFileDlg");
    EXPECT_EQ(dialogOf(*window, Qt::Key_S), "CSortDlg");

    ctrl(*window, Qt::Key_A);
    EXPECT_EQ(contents.MarkedCount(), 2);
    ctrl(*window, Qt::Key_V);
    // Two entries are marked but a single one is viewed, the first. The check is fatal because the
    // next line indexes the list.
    ASSERT_EQ(viewers->calls.size(), 1u);
    EXPECT_EQ(viewers->calls[0].content, "aaa\n");
    ctrl(*window, Qt::Key_K);
    EXPECT_EQ(associationsFor, QStringList{"a.txt"});
    ctrl(*window, Qt::Key_O);
    EXPECT_EQ(setups, 1);

    // Marked afresh, so that the extract does not depend on the marks the earlier commands left.
    ctrl(*window, Qt::Key_A);
    ctrl(*window, Qt::Key_E);
    EXPECT_EQ(extracted(), (std::vector<std::string>{"a.txt", "b.txt"}));

    ctrl(*window, Qt::Key_A);
    ctrl(*window, Qt::Key_D);
    EXPECT_EQ(contents.EntryCount(), 0);
}

TEST_P(AcceleratorFilterTest, AChangedAccKeyTakesEffectOnTheNextKey) {
    auto window = open(Q(archive));
    KeySpy spy;
    window->list()->installEventFilter(&spy);

    ctrl(*window, Qt::Key_Z); // not an accelerator: the list gets it
    EXPECT_EQ(spy.keys, QList<int>{Qt::Key_Z});

    // Written straight to the file while the window is open. Z now stands at 3, the place D had,
    // so it becomes delete and D means nothing.
    ASSERT_TRUE(app::WriteProfileString(profile.path(), "AccKeys", "AccKey", "FEPZVASKO").ok);
    ctrl(*window, Qt::Key_A);
    ctrl(*window, Qt::Key_D); // no longer delete: it goes on to the list
    EXPECT_EQ(window->contents().EntryCount(), 2);
    ctrl(*window, Qt::Key_Z);
    EXPECT_EQ(window->contents().EntryCount(), 0);
    // The second Ctrl+Z and the Ctrl+A are missing here because the filter used them up as
    // commands.
    EXPECT_EQ(spy.keys, (QList<int>{Qt::Key_Z, Qt::Key_D}));
}

TEST_P(AcceleratorFilterTest, ABadAccKeyIsToldOnceAndReadAsFarAsItGoes) {
    ASSERT_TRUE(app::WriteProfileString(profile.path(), "AccKeys", "AccKey", "fEPDDA").ok);
    auto window = open(Q(archive));
    QString told;
    // Set up before the key press, since the message box blocks ctrl() until it is closed.
    // "qt_msgbox_label" is the object name Qt gives the text label of a QMessageBox.
    answerNextModal([&told](QWidget* modal) {
        if (auto* label = modal->findChild<QLabel*>("qt_msgbox_label")) {
            told = label->text();
        }
        modal->close();
    });
    ctrl(*window, Qt::Key_A); // position 5: still mark all, after the message
    EXPECT_TRUE(told.contains("fEPDDA")) << told.toStdString();
    EXPECT_EQ(window->contents().MarkedCount(), 2);
    // Told once: the next keys go straight on. "f" never matches; the
    // first D (delete) wins over the second (view).
    EXPECT_EQ(dialogOf(*window, Qt::Key_F), QString());
    // D stands at both 3 and 4 in "fEPDDA". Taken as 4 it would view and leave two entries; an
    // empty list shows that 3 was used.
    ctrl(*window, Qt::Key_D);
    EXPECT_EQ(window->contents().EntryCount(), 0);
}

TEST_P(AcceleratorFilterTest, CtrlVInTheViewerPastes) {
    auto window = open(Q(archive), true);
    window->contents().MarkAllEntries();
    // The clipboard is filled first, because the lambda below pastes it while the Ctrl+V further
    // down is still being handled.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    QString text;
    int viewersOpen = 0;
    answerNextModal([&](QWidget* modal) {
        auto* edit = modal->findChild<viewers::CViewerEdit*>();
        ASSERT_NE(edit, nullptr) << modal->metaObject()->className();
        edit->setFocus();
        // At the end of the text, the paste lands after "aaa\n" and gives the "aaa\npasted"
        // expected below.
        edit->moveCursor(QTextCursor::End);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier); // the edit's select all
        // Copied before undo() takes the paste back and the viewer closes.
        text = edit->toPlainText();
        viewersOpen = int(QApplication::topLevelWidgets().count(modal));
        edit->undo();
        modal->close();
    });
    ctrl(*window, Qt::Key_V);
    EXPECT_EQ(text, "aaa\npasted");
    EXPECT_EQ(viewersOpen, 1);
    // The main window kept its marks (Ctrl+A went to the edit).
    EXPECT_EQ(window->contents().MarkedCount(), 2);
}

// Runs each TEST_P once per window kind. The last argument names the runs, so a failure reads
// ".../Menu" or ".../ButtonPanel" instead of a bare index.
INSTANTIATE_TEST_SUITE_P(BothWindows, AcceleratorFilterTest,
                         ::testing::Values(MainWindowKind::ButtonPanel,
                                           MainWindowKind::PullDownMenu),
                         [](const ::testing::TestParamInfo<MainWindowKind>& info) {
                             return info.param == MainWindowKind::ButtonPanel ? "ButtonPanel"
                                                                              : "Menu";
                         });

} // namespace
} // namespace kiri::test
