// The button-panel window's view and run bindings (the view button, Enter
// and Shift+Enter on the list, the double click, the right-button release)
// over real archives, with the built-in viewers and the program starter
// recorded, and an edit that goes back into the archive when the window
// closes.

#include "../viewers/RecordingViewers.h"
#include "app/ArchiverLibraryImpl.h"
#include "app/InstanceSlots.h"
#include "app/ProfileFile.h"
#include "app/WorkDirectory.h"
#include "contents/ContentsList.h"
#include "contents/ContentsListView.h"
#include "mainwnd/CButtonMainDlg.h"
#include "operations/ArchiveOperations.h"
#include "operations/CUpdateConfirmDlg.h"
#include "support/Files.h"
#include "support/QtTestEnvironment.h"
#include "support/TempDir.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>

namespace kiri::test {
namespace {

namespace fs = std::filesystem;
using mainwnd::CButtonMainDlg;

const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// SetUp packs a real LZH archive, open() puts a window over it, and the tests drive that window
// with simulated input. The recorders belong to whoever called the factories, so viewers and
// starter may be read only while the window lives.
class ViewRunWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No desktop associations: documents fall back to the text viewer.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME"}) {
            qputenv(name, Q(temp / name).toUtf8());
        }
        // This variable needs a value as well: when it is unset, the desktop standard falls back
        // to the system's own data directories, and an application installed there could take over
        // the documents.
        qputenv("XDG_DATA_DIRS", Q(temp / "XDG_DATA_DIRS").toUtf8());
        // The profile member was built before SetUp ran and spells out this same directory for its
        // file, so the two paths must stay in step.
        fs::create_directories(temp / "XDG_CONFIG_HOME" / "kiri");
        fs::create_directories(temp / "tmp");
        // src/main.c and main.c share a file name on purpose: code that drops the directory part
        // would mix them up, and the last test would notice.
        makeTree(temp / "files", {{"readme.txt", "read me\n"},
                                  {"src/main.c", "int main;\n"},
                                  {"main.c", "top\n"},
                                  {"photo.bmp", "BM"},
                                  {"prog.exe", "#!/bin/sh\n"}});
        // prog.exe is the entry that the Enter key is expected to start. The add option keeps the
        // permissions the file already has.
        fs::permissions(temp / "files" / "prog.exe", fs::perms::owner_exec, fs::perm_options::add);
        archive = temp / "doc.lzh";
        const auto made = door.run(app::ArchiveKind::Lzh,
                                   "a -x " + archive.string() +
                                       " readme.txt src/main.c main.c photo.bmp prog.exe",
                                   temp / "files");
        // A fatal failure here makes googletest skip the test body, so no test runs over an
        // archive that was not made.
        ASSERT_EQ(made.result, 0) << made.output;
    }
    void TearDown() override {
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            // The environment belongs to the whole process. Left set, these variables would point
            // later tests at directories deleted with temp.
            qunsetenv(name);
        }
    }

    std::unique_ptr<CButtonMainDlg> open() {
        mainwnd::MainWindowContext context{door, profile, slot, Q(archive), Q(temp / "tmp"), {}};
        // The factory gives the recorder away and keeps a plain pointer to look at it. The pointer
        // stays null until the factory is called, and a second call would make it point to the
        // newer recorder.
        context.viewers = [this](QWidget*) {
            auto made = std::make_unique<RecordingViewers>();
            viewers = made.get();
            return made;
        };
        context.starter = [this] {
            auto made = std::make_unique<RecordingStarter>();
            starter = made.get();
            return made;
        };
        auto window = std::make_unique<CButtonMainDlg>(context);
        window->initialise();
        window->show();
        window->settings().ViewFlag = 1;
        return window;
    }
    // Compares whole paths within the archive, so "src/main.c" and "main.c" give different rows. A
    // path that is not listed gives -1.
    static int rowOf(CButtonMainDlg& window, const QString& path) {
        const auto& model = window.contents().model();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.entryAt(row).Path() == path) {
                return row;
            }
        }
        return -1;
    }
    // Works on the selection model directly, without clicks, so it does not depend on where rows
    // are drawn. Earlier marks are cleared first, and an empty list therefore leaves nothing
    // marked.
    static void mark(CButtonMainDlg& window, const QStringList& paths) {
        auto& contents = window.contents();
        contents.selection().clearSelection();
        for (const QString& path : paths) {
            contents.selection().select(contents.model().index(rowOf(window, path)),
                                        QItemSelectionModel::Select);
        }
    }
    // Builds the path where the working copy of a member is expected and does not check that it
    // exists. The window must already have a work directory.
    QString copy(CButtonMainDlg& window, const QString& member) const {
        return Q(window.workDirectory()->FilesystemPath() / member.toStdString());
    }
    // Keeps just the viewer's kind and the bare file name, for example "text readme.txt".
    // Directories are lost, so tests that care about them look at the call's path itself.
    QStringList kinds() const {
        QStringList list;
        for (const auto& call : viewers->calls) {
            list << call.kind + u' ' + QFileInfo(call.path).fileName();
        }
        return list;
    }

    // temp comes first because the initialisers of profile and slot use it. It is also destroyed
    // last.
    TempDir temp;
    fs::path archive;
    app::ArchiverLibraryImpl door;
    app::ProfileFile profile{Q(temp / "XDG_CONFIG_HOME" / "kiri" / "KIRI.INI")};
    app::InstanceSlot slot{Q(temp / "slots")};
    RecordingViewers* viewers = nullptr;
    RecordingStarter* starter = nullptr;
};

TEST_F(ViewRunWindowTest, TheViewButtonAndTheKeysOnTheList) {
    auto window = open();
    auto* view = window->findChild<QPushButton*>(QStringLiteral("IDC_VIEW"));
    auto* list = window->list();

    mark(*window, {"readme.txt", "photo.bmp"});
    QTest::mouseClick(view, Qt::LeftButton);
    // Only the topmost marked entry.
    ASSERT_EQ(viewers->calls.size(), 1u);
    EXPECT_EQ(viewers->calls[0].content, "read me\n");

    list->setFocus();
    mark(*window, {"photo.bmp"});
    QTest::keyClick(list, Qt::Key_Return, Qt::ShiftModifier);
    mark(*window, {"prog.exe"});
    QTest::keyClick(list, Qt::Key_Return);                    // runs the program
    QTest::keyClick(list, Qt::Key_Return, Qt::ShiftModifier); // views it as text
    mark(*window, {"readme.txt"});
    QTest::keyClick(list, Qt::Key_Enter); // no application: the text viewer
    // With nothing marked, both keys must do nothing. The counts below show it: these two presses
    // add neither a viewer call nor a start.
    mark(*window, {});
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Return, Qt::ShiftModifier);

    EXPECT_EQ(kinds(), (QStringList{"text readme.txt", "bitmap photo.bmp", "text prog.exe",
                                    "text readme.txt"}));
    ASSERT_EQ(starter->calls.size(), 1u);
    EXPECT_EQ(starter->calls[0].program, copy(*window, "prog.exe"));
    EXPECT_EQ(starter->calls[0].workingDirectory, Q(window->workDirectory()->FilesystemPath()));
    // Four views leave two slots: readme.txt was viewed twice but is held once, and photo.bmp,
    // shown by the bitmap viewer, is not held.
    EXPECT_EQ(window->operations().Viewed().Slots().size(), 2u); // readme.txt, prog.exe
}

TEST_F(ViewRunWindowTest, DoubleClickRunsAndTheRightButtonViews) {
    auto window = open();
    auto* list = window->list();
    auto* viewport = list->viewport();
    // visualRect answers in viewport coordinates, so the mouse events below go to the viewport and
    // not to the list.
    const QRect readme =
        list->visualRect(window->contents().model().index(rowOf(*window, "readme.txt")));
    const QRect photo =
        list->visualRect(window->contents().model().index(rowOf(*window, "photo.bmp")));

    // Nothing marked: the right button does nothing.
    mark(*window, {});
    QTest::mouseRelease(viewport, Qt::RightButton, {}, photo.center());
    // The second release lands on the window itself, outside the list, because the binding is
    // expected to work there too.
    QTest::mouseRelease(window.get(), Qt::RightButton, {}, QPoint(2, 2));
    EXPECT_TRUE(viewers->calls.empty());

    // A double click as a desktop delivers it: the first click marks the entry.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, readme.center());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, readme.center());
    // A Ctrl double click that takes the only mark away runs nothing.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, readme.center());
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::ControlModifier, readme.center());
    EXPECT_EQ(window->contents().MarkedCount(), 0);
    mark(*window, {"photo.bmp"});
    QTest::mouseRelease(viewport, Qt::RightButton, {}, photo.center());
    QTest::mouseRelease(window.get(), Qt::RightButton, {}, QPoint(2, 2));
    // One text view comes from the plain double click, and two bitmap views from the releases over
    // the list and over the window. The Ctrl double click adds none.
    EXPECT_EQ(kinds(), (QStringList{"text readme.txt", "bitmap photo.bmp", "bitmap photo.bmp"}));
}

TEST_F(ViewRunWindowTest, AnEditedEntryOfADirectoryGoesBackWhenTheWindowCloses) {
    auto window = open();
    mark(*window, {"src/main.c"});
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("IDC_VIEW")), Qt::LeftButton);
    ASSERT_EQ(viewers->calls.size(), 1u);
    const fs::path edited = fs::path(viewers->calls[0].path.toStdString());
    // The working copy keeps its directory, which separates it from the other main.c.
    EXPECT_EQ(edited, window->workDirectory()->FilesystemPath() / "src" / "main.c");
    // The viewer's write-back: new content and a new time.
    writeFile(edited, "int main(void) { return 0; }\n");
    // The step is hours long so that the change shows even if times are compared in whole seconds;
    // the rewrite alone could fall in the same second as the extraction.
    fs::last_write_time(edited, fs::last_write_time(edited) + std::chrono::hours(2));

    QString asked;
    // The answer is set up before closing starts, because the modal question holds closeSequence
    // until somebody replies.
    answerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<operations::CUpdateConfirmDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        asked = dialog->Message;
        dialog->findChild<QPushButton*>(QStringLiteral("IDC_COMMAND3D1"))->click();
    });
    window->closeSequence();
    EXPECT_TRUE(window->hasEnded());
    EXPECT_EQ(asked, QStringLiteral("ファイル'src/main.c'が修正されています。"));

    // The archive is unpacked afresh, so the check reads what was really stored and not what the
    // window believes. The top-level main.c must still hold its old text, which proves that the
    // edit went back under its full path.
    const auto out = temp / "check";
    const auto run =
        door.run(app::ArchiveKind::Lzh, "x " + archive.string() + " " + out.string() + "/");
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(readFile(out / "src" / "main.c"), "int main(void) { return 0; }\n");
    EXPECT_EQ(readFile(out / "main.c"), "top\n");
}

} // namespace
} // namespace kiri::test
