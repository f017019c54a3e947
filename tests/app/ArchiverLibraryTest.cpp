/*
 * Tests how the archiver door binds a ZIP module, runs commands and keeps the window thread alive
 * meanwhile. Small test modules are copied into temporary directories, and the helpers reopen the
 * loaded copy to read its call log or to let a waiting run finish. The window tests rely on events
 * being served inside run(): a timer set beforehand fires during the run, makes its checks and
 * releases the module. The last tests cover the modes that StoppableRunModes sets around a run,
 * against a recording library and the real one.
 */
#include "app/ArchiverLibraryImpl.h"
#include "app/LibraryRunner.h"
#include "app/RecordingArchiverLibrary.h"
#include "app/StoppableRunModes.h"
#include "lha/CommandInterpreter.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace kiri::app {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

QApplication& application() {
    // QApplication keeps references to argc and argv, so they have to live as long as it does.
    static int argc = 1;
    static char name[] = "ArchiverLibraryTest";
    static char* argv[] = {name, nullptr};
    // A platform chosen in the environment is respected; otherwise the tests run without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Never destroyed: Qt's own globals are gone by the time statics die.
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// Puts a built test module into `directory` under the name the door looks for.
fs::path installModule(const fs::path& directory, const char* builtModule) {
    fs::create_directories(directory);
    auto target = directory / ZipModuleBinding::moduleFileName;
    fs::copy_file(builtModule, target, fs::copy_options::overwrite_existing);
    return target;
}

ZipModuleBinding::Search onlyIn(std::vector<fs::path> directories) {
    return {std::move(directories), false};
}

// The calls a loaded test module has recorded so far.
std::string moduleLog(const fs::path& module) {
    // RTLD_NOLOAD gives a handle only if the module is in memory already, so looking at the log
    // can't load it. The handle still counts as a reference, and without the dlclose below the
    // module would stay loaded after the door lets go.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return "(not loaded)";
    }
    auto log = reinterpret_cast<const char* (*)()>(dlsym(handle, "TestModuleLog"));
    // Copied into a string before the handle is closed, as the text belongs to the module.
    std::string text = log != nullptr ? log() : "(no log)";
    dlclose(handle);
    return text;
}

// Lets a test module's "wait" run finish.
void releaseModule(const fs::path& module) {
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(handle, nullptr);
    auto release = reinterpret_cast<void (*)()>(dlsym(handle, "TestModuleRelease"));
    ASSERT_NE(release, nullptr);
    release();
    dlclose(handle);
}

// Whether a test module's "wait" run has begun waiting, within a few seconds.
bool moduleWaits(const fs::path& module) {
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    auto waiting = reinterpret_cast<int (*)()>(dlsym(handle, "TestModuleWaiting"));
    bool waits = false;
    // Up to 5000 looks with a pause of 1 ms between them, so a run that never begins costs some
    // five seconds and gives false. The thread sleeps without serving events, so the run being
    // watched has to be on another thread.
    for (int i = 0; i < 5000 && waiting != nullptr && !waits; ++i) {
        waits = waiting() != 0;
        if (!waits) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    dlclose(handle);
    return waits;
}

bool isLoaded(const fs::path& module) {
    // The probe must not load the module itself, or the answer would always be yes for a valid
    // file. dlclose gives back just the reference taken here; afterwards the handle is only
    // compared with null.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

// --- binding at start-up ---

TEST(ArchiverLibraryBinding, VersionDecidesTheModeCalls) {
    struct Case {
        const char* module;
        unsigned version;
        const char* calls;
    };
    // None of them has sessions: each is bound the old way, its runs text alone.
    for (const Case& c : {Case{KIRI_TEST_MODULE_59, 59, ""},
                          Case{KIRI_TEST_MODULE_60, 60, "background 0;cursor 1;"},
                          Case{KIRI_TEST_MODULE_110, 110, "background 0;cursor 1;"}}) {
        SCOPED_TRACE(c.module);
        TempDir dir;
        auto module = installModule(dir.path(), c.module);
        ArchiverLibraryImpl door(onlyIn({dir.path()}));
        EXPECT_TRUE(door.zipAvailable());
        EXPECT_EQ(door.zipModule().version(), c.version);
        EXPECT_EQ(door.zipModule().loadedFrom(), module.string());
        // The log was read right after the door was built, so it holds the calls of the binding
        // alone: none for version 59, both mode calls for 60 and 110.
        EXPECT_EQ(moduleLog(module), c.calls);
        EXPECT_FALSE(door.zipModule().sessions());

        // An old module still runs commands.
        auto run = door.run(ArchiveKind::Zip, "-lv /x/a.zip");
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.output, "-lv /x/a.zip");
        EXPECT_FALSE(run.records);
        // A command that fails still hands back its text, with the failure in the result.
        auto failed = door.run(ArchiveKind::Zip, "fail");
        EXPECT_EQ(failed.result, 1);
        EXPECT_EQ(failed.output, "failed on purpose");
        EXPECT_FALSE(failed.records);
    }
}

TEST(ArchiverLibraryBinding, StartsTheLhaLibraryInItsStartupModes) {
    // An empty directory leaves the door without a ZIP module; the LHA session has to start up all
    // the same.
    TempDir empty;
    ArchiverLibraryImpl door(onlyIn({empty.path()}));
    EXPECT_EQ(door.lhaSession().backgroundMode(), 0);
    EXPECT_EQ(door.lhaSession().cursorMode(), 1);
}

TEST(ArchiverLibraryBinding, FirstDirectoryWithALoadableModuleWins) {
    TempDir dir;
    installModule(dir / "old", KIRI_TEST_MODULE_59);
    installModule(dir / "new", KIRI_TEST_MODULE_60);
    // A file with the right name that can't be loaded has to be passed over, not end the search.
    test::writeFile(dir / "broken" / ZipModuleBinding::moduleFileName, "not a shared object");
    fs::create_directories(dir / "empty");

    struct Case {
        std::vector<fs::path> directories;
        unsigned version;
    };
    // The same two modules in both orders show that the position in the list decides, not the
    // higher version: old before new gives 59, new before old gives 60.
    for (const Case& c :
         {Case{{dir / "empty", dir / "old", dir / "new"}, 59}, Case{{dir / "new", dir / "old"}, 60},
          Case{{dir / "broken", dir / "new"}, 60}}) {
        SCOPED_TRACE(c.directories.front().string());
        ZipModuleBinding binding(onlyIn(c.directories));
        EXPECT_TRUE(binding.available());
        EXPECT_EQ(binding.version(), c.version);
    }
}

TEST(ArchiverLibraryBinding, WithoutAModuleZipIsAbsentAndZipRunsFail) {
    TempDir dir;
    // This module loads but lacks the entry point, so the two cases fail at different stages and
    // have to give different reasons.
    installModule(dir / "nounzip", KIRI_TEST_MODULE_NO_UNZIP);
    struct Case {
        fs::path directory;
        const char* reason;
    };
    for (const Case& c :
         {Case{dir / "missing", "not installed"}, Case{dir / "nounzip", "has no UnZip entry"}}) {
        SCOPED_TRACE(c.directory.string());
        ArchiverLibraryImpl door(onlyIn({c.directory}));
        EXPECT_FALSE(door.zipAvailable());
        auto run = door.run(ArchiveKind::Zip, "-lv /x/a.zip");
        // The run doesn't throw or crash without a module: it returns a failure whose output says
        // why.
        EXPECT_NE(run.result, 0);
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
    }
    // A module without UnZip is not kept loaded.
    EXPECT_FALSE(isLoaded(dir / "nounzip" / ZipModuleBinding::moduleFileName));
}

TEST(ArchiverLibraryBinding, ReleasesTheModuleAtShutdown) {
    TempDir dir;
    auto module = installModule(dir.path(), KIRI_TEST_MODULE_60);
    {
        ArchiverLibraryImpl door(onlyIn({dir.path()}));
        // Guards the check after the block: without it, a module that was never loaded would pass
        // as released.
        ASSERT_TRUE(isLoaded(module));
    }
    EXPECT_FALSE(isLoaded(module));
}

// --- runs ---

TEST(ArchiverLibraryRun, ReturnsResultAndTheWholeOutputHoweverLong) {
    for (const char* built : {KIRI_TEST_MODULE_59, KIRI_TEST_MODULE_60}) {
        TempDir dir;
        installModule(dir.path(), built);
        ArchiverLibraryImpl door(onlyIn({dir.path()}));

        auto failed = door.run(ArchiveKind::Zip, "fail");
        EXPECT_EQ(failed.result, 1);
        EXPECT_EQ(failed.output, "failed on purpose");

        // Around the first buffer's size, and far beyond the old 64000 bytes.
        for (std::size_t size :
             {std::size_t{0}, std::size_t{65535}, std::size_t{65536}, std::size_t{250000}}) {
            SCOPED_TRACE(std::string(built) + " " + std::to_string(size));
            auto run = door.run(ArchiveKind::Zip, "repeat " + std::to_string(size));
            EXPECT_EQ(run.result, 0);
            ASSERT_EQ(run.output.size(), size);
            if (size > 0) {
                EXPECT_EQ(run.output.front(), 'a');
                // The expected text has a line break at every 80th byte and otherwise cycles
                // through the alphabet by position. Size 250000 is a multiple of 80 and ends in a
                // line break; for 65535 the last index is 65534, and 65534 % 26 = 14 gives 'o'.
                EXPECT_EQ(run.output.back(), size % 80 == 0 ? '\n' : 'a' + (size - 1) % 26);
            }
        }
    }
}

TEST(ArchiverLibraryRun, RealZipModuleListsAndExtractsARealArchive) {
    const fs::path realModule = fs::path(KIRI_LIB_DIR) / ZipModuleBinding::moduleFileName;
    // The real module is optional in a build, so its absence skips the test instead of failing it.
    if (!fs::exists(realModule)) {
        GTEST_SKIP() << realModule << " is not built";
    }
    KIRI_REQUIRE_PROGRAM("zip");
    TempDir dir;
    test::makeTree(dir / "src", {{"a.txt", "alpha\n"}, {"dir/b.txt", test::sampleText(5000, 1)}});
    auto archive = dir / "t.zip";
    // Zip runs inside src with relative names, so the archive stores "a.txt" and "dir/b.txt", the
    // paths the checks below look for.
    ASSERT_EQ(test::runProcess({"zip", "-q", "-r", archive.string(), "a.txt", "dir"}, dir / "src")
                  .exitCode,
              0);

    // The program's own search finds the module beside the build's programs.
    ArchiverLibraryImpl door;
    ASSERT_TRUE(door.zipAvailable()) << door.zipModule().absentReason();
    EXPECT_EQ(door.zipModule().loadedFrom(), realModule.string());
    EXPECT_GE(door.zipModule().version(), 60u);
    EXPECT_TRUE(door.zipModule().sessions());

    auto listing = door.run(ArchiveKind::Zip, "-lv " + archive.string());
    EXPECT_EQ(listing.result, 0) << listing.output;
    EXPECT_NE(listing.output.find("^a.txt"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("^dir/b.txt"), std::string::npos) << listing.output;
    ASSERT_TRUE(listing.records);
    EXPECT_EQ(listing.records->counts.listed, 3u); // a.txt, dir/, dir/b.txt

    fs::create_directories(dir / "out");
    auto extract = door.run(ArchiveKind::Zip, " -xv -o -j " + archive.string() + " " +
                                                  (dir / "out").string() + "/ dir/b.txt no.txt");
    // One name exists and one doesn't: the missing member turns the result into 1 but doesn't keep
    // the other from being extracted.
    EXPECT_EQ(extract.result, 1) << extract.output;
    // The file lies directly in out, without the "dir/" of its stored path.
    EXPECT_EQ(test::readFile(dir / "out" / "b.txt"), test::sampleText(5000, 1));
    // The records say what the text says.
    ASSERT_TRUE(extract.records);
    EXPECT_EQ(extract.records->counts.extracted, 1u);
    EXPECT_EQ(extract.records->counts.failed, 1u);
    ASSERT_EQ(extract.records->members.size(), 2u);
    EXPECT_EQ(extract.records->members[0].kind, MemberOutcome::Kind::Extracted);
    EXPECT_EQ(extract.records->members[0].path, "dir/b.txt");
    EXPECT_EQ(extract.records->members[1].kind, MemberOutcome::Kind::Failed);
    EXPECT_EQ(extract.records->FirstFailureLine(), "error: no.txt: no such member");
    EXPECT_NE(extract.output.find("\nerror: no.txt: no such member\n"), std::string::npos);

    auto missing = door.run(ArchiveKind::Zip, "-lv " + (dir / "missing.zip").string());
    EXPECT_EQ(missing.result, 2);
    ASSERT_TRUE(missing.records);
    // When the archive can't be read at all, the reason in the records is the whole output but for
    // the final line break.
    EXPECT_EQ(missing.records->reason + "\n", missing.output);

    // A listing far longer than the old 64000-byte buffer comes back whole.
    std::map<std::string, std::string> many;
    // The names are 32 to 35 characters long, about 51000 bytes in all, and the rest of the
    // listing has to carry the text past 64000.
    for (int i = 0; i < 1500; ++i) {
        many["member-with-a-longish-name-" + std::to_string(i) + ".txt"] = "";
    }
    test::makeTree(dir / "many", many);
    auto large = dir / "many.zip";
    ASSERT_EQ(test::runProcess({"zip", "-q", "-r", large.string(), "."}, dir / "many").exitCode, 0);
    auto longListing = door.run(ArchiveKind::Zip, "-lv " + large.string());
    EXPECT_EQ(longListing.result, 0);
    EXPECT_GT(longListing.output.size(), 64000u);
    for (const auto& [name, content] : many) {
        // ASSERT stops at the first missing name; a cut listing would otherwise report hundreds of
        // them.
        ASSERT_NE(longListing.output.find("^" + name + "\n"), std::string::npos) << name;
    }
}

TEST(ArchiverLibraryRun, LzhRunsGoToTheLzhLibraryInTheWorkingDirectory) {
    KIRI_REQUIRE_PROGRAM("lhasa");
    application();
    TempDir dir;
    test::makeTree(dir.path(), {{"a.txt", "alpha\n"}, {"b.txt", test::sampleText(3000, 2)}});
    TempDir empty;
    ArchiverLibraryImpl door(onlyIn({empty.path()}));

    // Relative names are taken from the working directory the run is given.
    auto pack = door.run(ArchiveKind::Lzh, "a new.lzh a.txt", dir.path());
    ASSERT_EQ(pack.result, 0) << pack.output;
    // The second run adds to the archive the first one made, so the listing below has to show both
    // files.
    pack = door.run(ArchiveKind::Lzh, "a new.lzh b.txt", dir.path());
    ASSERT_EQ(pack.result, 0) << pack.output;
    ASSERT_TRUE(fs::exists(dir / "new.lzh"));

    auto listing = door.run(ArchiveKind::Lzh, "l -x " + (dir / "new.lzh").string() + " ");
    EXPECT_EQ(listing.result, 0) << listing.output;
    EXPECT_NE(listing.output.find("a.txt\n"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("b.txt\n"), std::string::npos) << listing.output;

    // A peer reads what the door's run wrote.
    auto peer = test::runLhasa({"-t", (dir / "new.lzh").string()});
    EXPECT_EQ(peer.exitCode, 0) << peer.out << peer.err;
}

TEST(ArchiverLibraryRun, RunsAreSerialisedAcrossThreads) {
    TempDir dir;
    auto module = installModule(dir.path(), KIRI_TEST_MODULE_60);
    ArchiverLibraryImpl door(onlyIn({dir.path()}));
    std::thread first([&] { door.run(ArchiveKind::Zip, "sleep 150"); });
    std::thread second([&] { door.run(ArchiveKind::Zip, "sleep 150"); });
    first.join();
    second.join();
    // Overlapping runs would log both "run" entries before the first "slept". Both commands are
    // the same, so it doesn't matter which thread gets in first.
    EXPECT_EQ(moduleLog(module), "background 0;cursor 1;run sleep 150;slept;run sleep 150;slept;");
}

TEST(ArchiverLibraryRun, ALibraryThatThrowsGivesAFailedRun) {
    application();
    LibraryRunner runner;
    // The exception must not escape from run(): it comes back as result 2 with the exception's
    // message in the output.
    auto run = runner.run([]() -> ArchiverRun { throw std::runtime_error("disk on fire"); }, {});
    EXPECT_EQ(run.result, 2);
    EXPECT_NE(run.output.find("disk on fire"), std::string::npos) << run.output;
}

// --- the window thread during a run ---

class ArchiverLibraryWindows : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        module_ = installModule(dir_.path(), KIRI_TEST_MODULE_60);
        door_ = std::make_unique<ArchiverLibraryImpl>(onlyIn({dir_.path()}));
    }
    // Drops the door, and with it the module, before the fixture's directory goes.
    void TearDown() override { door_.reset(); }

    // A run that lasts until `during` has been called on the window thread
    // (a run that blocked the window thread would time out in the module).
    ArchiverRun heldRun(const std::function<void()>& during, QWidget* inputWindow = nullptr) {
        // The timer can fire only when events are served, which first happens inside run() below,
        // so `during` sees a run in progress. The references captured here stay valid because
        // run() doesn't return before the module is released, and that comes last.
        QTimer::singleShot(0, [&] {
            during();
            releaseModule(module_);
        });
        return door_->run(ArchiveKind::Zip, "wait", {}, inputWindow);
    }

    TempDir dir_;
    fs::path module_;
    // Declared after dir_, so it is also destroyed before it should TearDown not have reset it.
    std::unique_ptr<ArchiverLibraryImpl> door_;
};

TEST_F(ArchiverLibraryWindows, TimersAndPaintingGoOnDuringARun) {
    QWidget window;
    window.resize(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            // The comparison adds 1 for a paint event and 0 for others; returning false passes
            // each event on to the window.
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    window.installEventFilter(&counter);

    // The run ends once the timer has ticked and the window has painted.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Only this handler releases the module, so the run ends only if timers and painting both
        // work while it lasts. The tick is counted first in the condition, so it goes up even
        // while no paint has come.
        if (++ticks >= 2 && counter.paints > 0) {
            timer.stop();
            releaseModule(module_);
        }
        // Asks for another paint at each tick, so that one falls within the run and not just
        // before it.
        window.update();
    });
    timer.start(5);
    auto run = door_->run(ArchiveKind::Zip, "wait");
    EXPECT_EQ(run.output, "released");
    EXPECT_GE(ticks, 2);
}

TEST_F(ArchiverLibraryWindows, OnlyTheInputWindowTakesInputAndOnlyInBackgroundMode) {
    struct Case {
        int backgroundMode;
        bool stopServed;
    };
    // The modes differ only in whether the input window is served; the main window has to stay
    // shut out in both.
    for (const Case& c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.backgroundMode);
        QWidget progress;
        auto* stop = new QPushButton("stop", &progress);
        (new QVBoxLayout(&progress))->addWidget(stop);
        QWidget main;
        auto* other = new QPushButton("other", &main);
        auto* edit = new QLineEdit(&main);
        auto* mainLayout = new QVBoxLayout(&main);
        mainLayout->addWidget(other);
        mainLayout->addWidget(edit);
        main.show();
        progress.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));

        int stopClicks = 0;
        int otherClicks = 0;
        QObject::connect(stop, &QPushButton::clicked, [&] { ++stopClicks; });
        QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });

        // The close button of the title bar, as the window system sends it.
        QCloseEvent userClose;
        // Marks the event as coming from the window system, which sets a user's close apart from
        // one the program sends.
        QSpontaneKeyEvent::setSpontaneous(&userClose);

        door_->setLhaBackgroundMode(c.backgroundMode);
        auto run = heldRun(
            [&] {
                QTest::mouseClick(stop, Qt::LeftButton);
                QTest::mouseClick(other, Qt::LeftButton);
                QTest::keyClick(stop, Qt::Key_Space);
                QTest::keyClick(other, Qt::Key_Space);
                // Calls notify() directly because sendEvent() would clear the spontaneous mark set
                // above.
                QApplication::instance()->notify(&main, &userClose);
                QTest::keyClicks(edit, "ab");
                // Text composed by an input method arrives as an event of its own and not as key
                // presses, so blocking keys alone would let it into the field.
                QInputMethodEvent composed;
                composed.setCommitString(QString::fromUtf8("解凍"));
                QApplication::sendEvent(edit, &composed);
            },
            &progress);
        EXPECT_EQ(run.output, "released");
        // Two when served: one click by mouse and one by the space key.
        EXPECT_EQ(stopClicks, c.stopServed ? 2 : 0);
        EXPECT_EQ(otherClicks, 0);
        // A Qt event starts out accepted, so false shows that the close was actively turned down.
        EXPECT_FALSE(userClose.isAccepted());
        EXPECT_EQ(edit->text(), QString());

        // After the run every window takes input again.
        QTest::mouseClick(other, Qt::LeftButton);
        // The count was 0 up to here, so this single click proves that the blocking ended with the
        // run.
        EXPECT_EQ(otherClicks, 1);
    }
}

TEST_F(ArchiverLibraryWindows, WaitCursorShowsForTheRunInCursorMode) {
    for (int cursorMode : {1, 0}) {
        SCOPED_TRACE(cursorMode);
        door_->setLhaCursorMode(cursorMode);
        const QCursor* during = nullptr;
        Qt::CursorShape shape = Qt::ArrowCursor;
        heldRun([&] {
            // The shape is copied while the override cursor exists. After the run the pointer is
            // only compared with null, never followed, since the cursor is gone by then.
            during = QGuiApplication::overrideCursor();
            if (during != nullptr) {
                shape = during->shape();
            }
        });
        EXPECT_EQ(during != nullptr, cursorMode == 1);
        if (cursorMode == 1) {
            EXPECT_EQ(shape, Qt::WaitCursor);
        }
        // The override has to be undone in both modes, or the wait cursor would stay on after the
        // run.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST_F(ArchiverLibraryWindows, ARunStartedDuringARunWaitsForIt) {
    // Started from the window thread while the first run still waits: the
    // second starts only after the first has finished.
    ArchiverRun inner;
    QTimer::singleShot(0, [&] {
        // Makes sure the outer run is really waiting in the module; otherwise the inner one might
        // get in first.
        ASSERT_TRUE(moduleWaits(module_));
        // Has to be set before the inner run() is called, because that call doesn't return until
        // the outer run has finished. The timer fires while the inner call waits, which works only
        // if that wait serves events too.
        QTimer::singleShot(20, [&] { releaseModule(module_); });
        inner = door_->run(ArchiveKind::Zip, "inner");
    });
    auto outer = door_->run(ArchiveKind::Zip, "wait");
    EXPECT_EQ(outer.output, "released");
    EXPECT_EQ(inner.output, "inner");
    // "released" standing before "run inner" is the proof of the order.
    EXPECT_EQ(moduleLog(module_), "background 0;cursor 1;run wait;released;run inner;");
}

// --- modes around a stoppable run ---

// A change of an archive that another program is changing waits for it in a
// window with 中止: pressed, the change gives up and the archive stays as it
// was; when the other change ends, the wait ends and the window goes.
TEST_F(ArchiverLibraryWindows, AChangeWaitsForAnotherProgramsChangeOfItsArchive) {
    const fs::path archive = dir_.path() / "held.lzh";
    test::writeFile(dir_.path() / "a.txt", std::string(300, 'a'));
    test::writeFile(dir_.path() / "b.txt", std::string(300, 'b'));
    ASSERT_EQ(door_->run(ArchiveKind::Lzh, "a " + archive.string() + " a.txt", dir_.path()).result,
              0);
    const std::string before = test::readFile(archive);

    // The abandoned turn comes first: it leaves the archive unchanged, so `before` still holds for
    // the second turn.
    for (const bool abandon : {true, false}) {
        SCOPED_TRACE(abandon ? "abandoned" : "awaited");
        // Another program's change: an exclusive lock on the archive.
        const int holder = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        // A flock lock belongs to the open file description, so this one also conflicts with the
        // door's own attempt in the same process. Closing the descriptor releases it.
        ASSERT_EQ(flock(holder, LOCK_EX), 0);
        QString shown;
        bool released = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The wait window is made inside run() and never handed out, so it is looked up by
            // object name among the top-level windows.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->objectName() != "ArchiveLockWaitDlg" || !window->isVisible()) {
                    continue;
                }
                shown = window->findChild<QWidget*>("IDC_ARCHIVE")->toolTip();
                // Stopped before acting, so that a later tick can't press the button or close the
                // descriptor a second time.
                poll.stop();
                if (abandon) {
                    // A real click: the run's input filter lets it through.
                    QTest::mouseClick(window->findChild<QPushButton*>("IDC_ABORT"), Qt::LeftButton);
                } else {
                    ::close(holder);
                    released = true;
                }
            }
        });
        poll.start(10);
        const auto run =
            door_->run(ArchiveKind::Lzh, "a " + archive.string() + " b.txt", dir_.path());
        // Covers a run that ended without the window ever showing, where the handler didn't stop
        // the timer.
        poll.stop();
        EXPECT_TRUE(shown.contains(QString::fromStdString(archive.string())))
            << shown.toStdString();
        EXPECT_EQ(run.gaveUpWaiting, abandon);
        if (abandon) {
            EXPECT_EQ(run.result, 2);
            EXPECT_NE(run.output.find("another change of this archive is in progress"),
                      std::string::npos)
                << run.output;
            // Giving up must leave the archive byte for byte as it was.
            EXPECT_EQ(test::readFile(archive), before);
            ::close(holder);
        } else {
            // The run can have succeeded only after the lock was let go from within the wait
            // window's turn.
            EXPECT_TRUE(released);
            EXPECT_EQ(run.result, 0) << run.output;
            EXPECT_NE(test::readFile(archive), before);
        }
        // Deferred deletions are normally handled by the event loop, which isn't running here, so
        // they are carried out by hand before looking for leftover windows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(window->objectName() == "ArchiveLockWaitDlg" && window->isVisible());
        }
    }
}

TEST(StoppableRunModes, SetsAndRestoresTheLhaModesInOrder) {
    using Operation = StoppableRunModes::Operation;
    struct Case {
        Operation operation;
        std::vector<std::string> calls;
    };
    // The two operations set the modes in opposite orders but restore them in the same one: cursor
    // first, then background.
    for (const Case& c :
         {Case{Operation::Extraction, {"background 1", "cursor 0", "cursor 1", "background 0"}},
          Case{Operation::Packing, {"cursor 0", "background 1", "cursor 1", "background 0"}}}) {
        RecordingArchiverLibrary library;
        {
            // The destructor restores the modes at the end of this block, so the recorded calls
            // are complete only after it.
            StoppableRunModes modes(library, c.operation);
            library.run(ArchiveKind::Lzh, "e -p a.lzh  out/ A.TXT");
        }
        EXPECT_EQ(library.modeCalls(), c.calls);
        // Two calls setting the modes, the run and two calls restoring them, which puts the run at
        // index 2.
        ASSERT_EQ(library.calls().size(), 5u);
        const auto& run = library.calls()[2];
        EXPECT_EQ(run.backgroundMode, 1);
        EXPECT_EQ(run.cursorMode, 0);
    }
}

TEST(StoppableRunModes, AStoppedExtractionRestoresTheStartupModes) {
    application();
    TempDir dir;
    test::makeTree(dir / "src", {{"a.txt", "alpha\n"}, {"b.txt", "beta\n"}});
    const std::string archive = (dir / "two.lzh").string();
    const std::string out = (dir / "out").string() + "/";
    TempDir empty;
    ArchiverLibraryImpl door(onlyIn({empty.path()}));
    auto pack = door.run(ArchiveKind::Lzh, "a " + archive + " a.txt b.txt", dir / "src");
    ASSERT_EQ(pack.result, 0) << pack.output;
    fs::create_directories(dir / "out");

    // One run per entry; the stop button is pressed during the first run, so
    // the loop leaves before the second.
    bool stopRequested = false;
    auto extract = [&] {
        // Lives in the lambda's scope, so the early return below restores the modes just as a
        // normal end does.
        StoppableRunModes modes(door, StoppableRunModes::Operation::Extraction);
        for (const char* name : {"a.txt", "b.txt"}) {
            if (stopRequested) {
                return;
            }
            EXPECT_EQ(door.lhaSession().backgroundMode(), 1);
            EXPECT_EQ(door.lhaSession().cursorMode(), 0);
            auto run =
                door.run(ArchiveKind::Lzh, "e -c1 -m1 -p " + archive + "  " + out + " " + name);
            EXPECT_EQ(run.result, 0) << run.output;
            // Stands in for the stop button: the first entry is finished, and the next turn of the
            // loop returns before its run.
            stopRequested = true;
        }
    };
    extract();

    EXPECT_EQ(test::readFile(dir / "out" / "a.txt"), "alpha\n");
    // The missing second file shows that the loop really was left early, so the modes below were
    // restored on that path.
    EXPECT_FALSE(fs::exists(dir / "out" / "b.txt"));
    EXPECT_EQ(door.lhaSession().backgroundMode(), 0);
    EXPECT_EQ(door.lhaSession().cursorMode(), 1);
}

} // namespace
} // namespace kiri::app
