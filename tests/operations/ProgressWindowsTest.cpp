/*
 * Checks the progress and wait windows as real widgets: what a pushed state puts into their
 * controls, where the controls lie, how often they are painted and how the stop button reaches a
 * run. Push() is the way in for a ProgressState, and StopRequested() is the way back out, a flag
 * the caller has to ask for. The last test joins the parts, with a real extraction that shows a
 * real dialog while mouse events posted to its stop button arrive during a run.
 */
#include "OperationsTestSupport.h"
#include "app/ArchiverLibraryImpl.h"
#include "operations/CExtractProgressDlg.h"
#include "operations/CPackProgressDlg.h"
#include "operations/CWaitDlg.h"
#include "operations/ExtractOperation.h"
#include "operations/ProgressPresenter.h"
#include "support/QtTestEnvironment.h"
#include "widgets/DialogUnits.h"
#include "widgets/Panel3D.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace kiri::test {
namespace {

using operations::CExtractProgressDlg;
using operations::CPackProgressDlg;
using operations::CWaitDlg;

// Registered during static initialisation, so the Qt environment is set up before a test builds
// its first widget. GoogleTest takes ownership.
const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

// Finds a control by object name and type and checks its controlId; a property that is not set
// reads as 0 and fails the comparison. ASSERT macros cannot be used in a function that returns a
// value, so a missing control fails the test and gives null, which callers have to check before
// use.
template <typename T> T* Control(QWidget& dialog, const char* name, int id) {
    T* control = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    if (control) {
        EXPECT_EQ(control->property("controlId").toInt(), id) << name;
    }
    return control;
}

// A missing panel gives an empty string, so the caller's comparison fails instead of reading
// through null.
QString Caption(QWidget& dialog, const char* name, int id) {
    auto* panel = Control<widgets::Panel3D>(dialog, name, id);
    return panel ? panel->caption() : QString();
}

TEST(ProgressWindows, ExtractProgressShowsItsFieldsAndTheStopButtonSetsTheFlag) {
    QWidget owner;
    CExtractProgressDlg dialog(&owner);
    operations::ProgressState state;
    state.Caption = QStringLiteral("LZHファイルの解凍");
    state.ArchiveName = QStringLiteral("/a/doc.lzh");
    state.Destination = QStringLiteral("/out");
    state.CurrentFile = QStringLiteral("ファイル.txt");
    state.Percent = 75;
    state.StopEnabled = true;
    dialog.Push(state);
    // Nothing calls show() here: the push itself brings the window up, and without blocking its
    // owner.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isModal());
    EXPECT_EQ(dialog.windowTitle(), state.Caption);
    EXPECT_EQ(Caption(dialog, "IDC_LHANAME", 276), state.ArchiveName);
    EXPECT_EQ(Caption(dialog, "IDC_UNPACKDIR", 277), state.Destination);
    EXPECT_EQ(Caption(dialog, "IDC_FILE", 278), state.CurrentFile);
    auto* graph = Control<QProgressBar>(dialog, "IDC_GRAPH", 141);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->value(), 75);
    auto* stop = Control<QPushButton>(dialog, "IDC_COMMAND3D1", 154);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->text(), QStringLiteral("中    止(&S)"));
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(dialog.StopRequested());
    // The click sets the flag and does no more; the window stays open until the run that polls the
    // flag closes it.
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_TRUE(dialog.StopRequested());
    // Esc leaves the window to the run.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());

    // A later push also has to take the button away again, not just switch it on.
    state.StopEnabled = false;
    dialog.Push(state);
    EXPECT_FALSE(stop->isEnabled());

    // Controls at their template places in dialog units.
    const auto units = widgets::DialogUnits::of(dialog.font());
    EXPECT_EQ(graph->geometry(), units.toPixels(8, 52, 184, 10));
    EXPECT_EQ(stop->geometry(), units.toPixels(75, 66, 50, 14));
    EXPECT_EQ(dialog.size(), QSize(units.x(200), units.y(84)));
}

TEST(ProgressWindows, PackProgressAndWaitWindow) {
    CPackProgressDlg pack;
    operations::ProgressState state;
    state.Caption = QStringLiteral("Lzhファイルの圧縮");
    state.ArchiveName = QStringLiteral("/a/doc.lzh");
    state.CurrentFile = QStringLiteral("/src/a.c");
    state.Percent = 33;
    pack.Push(state);
    EXPECT_EQ(pack.windowTitle(), state.Caption);
    EXPECT_EQ(Caption(pack, "IDC_LHANAME", 276), state.ArchiveName);
    EXPECT_EQ(Caption(pack, "IDC_FILE", 278), state.CurrentFile);
    auto* graph = Control<QProgressBar>(pack, "IDC_GRAPH", 141);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->value(), 33);
    auto* stop = Control<QPushButton>(pack, "IDC_COMMAND3D2", 155);
    ASSERT_NE(stop, nullptr);
    // StopEnabled was not set, so the button starts disabled and would ignore a click. The second
    // push has to enable it before the click below.
    EXPECT_FALSE(stop->isEnabled());
    state.StopEnabled = true;
    pack.Push(state);
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_TRUE(pack.StopRequested());

    CWaitDlg wait;
    wait.Show(QStringLiteral("ｷﾘｺ"), QStringLiteral("しばらくお待ちください。"));
    EXPECT_EQ(wait.windowTitle(), QStringLiteral("ｷﾘｺ"));
    auto* panel = Control<widgets::Panel3D>(wait, "IDC_PANEL3D1", 109);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->caption(), QStringLiteral("しばらくお待ちください。"));
    // The panel covers the whole window, with no margin.
    EXPECT_EQ(panel->geometry(), QRect(QPoint(0, 0), wait.size()));
}

// Counts the paint events of the widget it is installed on. Returning false passes the event on,
// so the widget is still painted as usual.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Thousands of tiny files push a state each: the labels take every one, the
// window paints about once a frame, and the last state is always painted
// (at once when final, else by the event loop a frame later).
TEST(ProgressWindows, PackProgressPaintsAtMostAboutOnceAFrame) {
    // Both settings are run, as the limit on painting has to hold with and without a stop button
    // to serve.
    for (bool stopEnabled : {false, true}) {
        SCOPED_TRACE(stopEnabled ? "stop button served" : "no stop button");
        CPackProgressDlg pack;
        PaintCounter counter;
        auto* file = Control<widgets::Panel3D>(pack, "IDC_FILE", 278);
        ASSERT_NE(file, nullptr);
        file->installEventFilter(&counter);
        operations::ProgressState state;
        state.StopEnabled = stopEnabled;
        pack.Push(state);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pack));
        // Lets the paints caused by showing the window run out before the counter is set to zero.
        QTest::qWait(2 * operations::ProgressPresenter::frameMilliseconds);
        counter.paints = 0;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 400; ++i) {
            state.CurrentFile = QStringLiteral("/src/file%1.txt").arg(i);
            // Reaches 39900 / 400 = 99 at most, so none of these states is the final one that gets
            // painted at once.
            state.Percent = i * 100 / 400;
            pack.Push(state);
        }
        EXPECT_EQ(Caption(pack, "IDC_FILE", 278), QStringLiteral("/src/file399.txt"));
        const auto frames = clock.elapsed() / operations::ProgressPresenter::frameMilliseconds;
        // A generous limit that grows with the time taken: a loop shorter than one frame gives
        // frames = 0 and allows 4 paints for 400 pushes.
        EXPECT_LE(counter.paints, 2 * (frames + 2)) << clock.elapsed() << " ms";
        const int before = counter.paints;
        // The loop above did not return to the event loop; this wait does, which gives the last
        // state its chance to be painted.
        QTest::qWait(3 * operations::ProgressPresenter::frameMilliseconds);
        EXPECT_GT(counter.paints, before); // the held-back state
        state.Percent = 100;
        const int beforeFinal = counter.paints;
        pack.Push(state);
        // No event loop runs between the push and this check, so the paint must happen inside
        // Push(), even though the file name has not changed.
        EXPECT_GT(counter.paints, beforeFinal);
    }
}

// The real door, pressing the progress window's stop button with real mouse
// events posted just before the second run, so that they arrive while the
// run is under way.
class PressStopDuringSecondRun : public app::ArchiverLibrary {
public:
    app::ArchiverLibraryImpl real;
    int runs = 0;

    app::ArchiverRun run(app::ArchiveKind kind, const std::string& command,
                         const fs::path& workingDirectory, QWidget* inputWindow) override {
        // Runs are counted even without a window, but there is a button to press only when one is
        // passed in.
        if (++runs == 2 && inputWindow) {
            auto* stop = inputWindow->findChild<QPushButton*>(QStringLiteral("IDC_COMMAND3D1"));
            const QPointF at = stop->rect().center();
            // Posted, not sent: the event waits in the queue until the run itself processes
            // events. Qt takes ownership of the event object. It takes the press and the release
            // together to make a click.
            QCoreApplication::postEvent(stop, new QMouseEvent(QEvent::MouseButtonPress, at,
                                                              stop->mapToGlobal(at), Qt::LeftButton,
                                                              Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(stop, new QMouseEvent(QEvent::MouseButtonRelease, at,
                                                              stop->mapToGlobal(at), Qt::LeftButton,
                                                              Qt::NoButton, Qt::NoModifier));
        }
        return real.run(kind, command, workingDirectory, inputWindow);
    }
    bool zipAvailable() const override { return real.zipAvailable(); }
    // Passed on to the real library, so that its session shows afterwards whether the modes were
    // put back.
    void setLhaBackgroundMode(int flag) override { real.setLhaBackgroundMode(flag); }
    void setLhaCursorMode(int flag) override { real.setLhaCursorMode(flag); }
};

// Answers as ScriptedPrompts does, except that extraction gets a real dialog. It is a child of
// owner, which lets a test look there for dialogs left open.
class WindowPrompts : public ScriptedPrompts {
public:
    QWidget owner;
    std::unique_ptr<operations::ProgressWindow> OpenExtractProgress() override {
        return std::make_unique<CExtractProgressDlg>(&owner);
    }
};

TEST(ProgressWindows, TheStopButtonIsServedDuringARealRun) {
    TempDir temp;
    MakeArchive(temp / "doc.lzh", {{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"5", "5"}},
                temp / "src");
    ListedWindow window;
    window.workDirectory = temp / "work";
    window.archivePath = Q(temp / "doc.lzh");
    ASSERT_TRUE(window.Load());
    window.MarkAll();
    app::Settings settings;
    settings.StopFlag = 1;
    settings.EndFlag = 1;
    WindowPrompts prompts;
    PressStopDuringSecondRun door;
    operations::ExtractOperation extract(door, settings, window, prompts);
    const auto outcome = extract.ExtractEntries(Q(temp / "out"));
    EXPECT_EQ(outcome.Ending, operations::ExtractOutcome::End::Stopped);
    // The click arrives during run 2, which is carried through; the flag is then seen before run
    // 3. So files 1 and 2 are written whole and 3 to 5 not at all.
    EXPECT_EQ(outcome.Runs, 2);
    EXPECT_EQ(readTree(temp / "out"), (std::map<std::string, std::string>{{"1", "1"}, {"2", "2"}}));
    // EndFlag is set, yet a stopped extraction shows no closing message.
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(door.real.lhaSession().backgroundMode(), 0);
    EXPECT_EQ(door.real.lhaSession().cursorMode(), 1);
    EXPECT_TRUE(prompts.owner.findChildren<CExtractProgressDlg*>().isEmpty()); // closed
}

} // namespace
} // namespace kiri::test
