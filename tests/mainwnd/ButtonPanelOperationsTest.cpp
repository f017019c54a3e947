// The button-panel window's extract, pack and delete buttons and its close
// sequence, over the real door and real archives made in the test. The
// questions go through the prompts interface (message boxes and the
// directory and save dialogs scripted); the progress windows and the file
// dialog are the program's own.

#include "app/ArchiverLibraryImpl.h"
#include "app/InstanceSlots.h"
#include "app/ProfileFile.h"
#include "app/WorkDirectory.h"
#include "contents/ContentsList.h"
#include "contents/ContentsListView.h"
#include "dialogs/COpenFileDlg.h"
#include "mainwnd/CButtonMainDlg.h"
#include "operations/ArchiveOperations.h"
#include "operations/CExtractProgressDlg.h"
#include "operations/MessageBoxPrompts.h"
#include "support/Files.h"
#include "support/QtTestEnvironment.h"
#include "support/TempDir.h"
#include "viewers/DragAndDrop.h"
#include "widgets/Panel3D.h"

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using kiri::app::ArchiveKind;
using kiri::mainwnd::CButtonMainDlg;
using kiri::operations::MessageAnswer;

namespace {

// Drives the window's commands end to end and checks what they leave on disk, in the list, in the
// captions and in the button states. The fixture packs a small LZH archive into a temporary
// directory, open() builds a window around scripted prompts, and the tests then click the real
// buttons. One script object links the two sides: a test puts answers in, and the prompts append
// each message text they are asked to show. A click returns only when its command has ended, so
// whatever must act on a modal dialog or a progress window has to be armed before the click.
const auto* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The program's prompts with the message boxes and the directory and save
// dialogs answered from a script; progress windows, the overwrite and file
// dialogs stay the real ones.
class ScriptedBoxes : public kiri::operations::MessageBoxPrompts {
public:
    // messages grows in the order shown and is cleared only by the tests. answers is used up from
    // the front, one per message, while saveAs is kept and handed out again on every request.
    struct Script {
        QStringList messages;
        std::deque<MessageAnswer> answers; // default: OK, or Yes
        std::optional<kiri::operations::SaveChoice> saveAs;
    };

    // Keeps a reference, so the script must outlive the window that owns these prompts. Here it is
    // a fixture member and each window is a local of the test body, which goes first.
    ScriptedBoxes(QWidget* window, const QString& profilePath, Script& script)
        : MessageBoxPrompts(window, profilePath), script_(script) {}

    // Records the text before choosing an answer, so a scripted Cancel still shows up in messages.
    // With the queue empty it agrees to whatever is asked: a queue holding one Cancel refuses the
    // first question, and the next one gets Ok or Yes according to its buttons.
    MessageAnswer Message(const QString& text, const QString&, kiri::operations::MessageIcon,
                          kiri::operations::MessageButtons buttons, bool) override {
        script_.messages << text;
        if (!script_.answers.empty()) {
            // Copied out before pop_front(), which destroys the element that front() refers to.
            const MessageAnswer answer = script_.answers.front();
            script_.answers.pop_front();
            return answer;
        }
        return buttons == kiri::operations::MessageButtons::Ok ||
                       buttons == kiri::operations::MessageButtons::OkCancel
                   ? MessageAnswer::Ok
                   : MessageAnswer::Yes;
    }
    // Without a scripted choice this returns an empty optional, which is how a cancelled save
    // dialog is played.
    std::optional<kiri::operations::SaveChoice> ChooseSaveAs(const QString&) override {
        return script_.saveAs;
    }

private:
    // Shared with the test that fills it, not a copy: answers added after the window is open still
    // reach it.
    Script& script_;
};

class ButtonPanelOperationsTest : public ::testing::Test {
protected:
    // The files must exist before make() packs them, so the archive comes last. Each file has its
    // own letter and length, which makes a swapped or cut member visible; together they hold 1000
    // + 2000 + 500 + 300 = 3800 bytes.
    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((temp / "config").string()));
        fs::create_directories(temp / "config" / "kiri");
        fs::create_directories(temp / "tmp");
        fs::create_directories(out);
        kiri::test::makeTree(temp / "files", {{"readme.txt", std::string(1000, 'r')},
                                              {"src/main.c", std::string(2000, 'm')},
                                              {"src/lib/util.c", std::string(500, 'u')},
                                              {"日本語 メモ.txt", std::string(300, 'j')}});
        archive = temp / "my archive.lzh";
        // The command is one string that the door splits into arguments, so the member name with a
        // space needs its own quotes.
        make(archive, "readme.txt src/main.c src/lib/util.c \"日本語 メモ.txt\"", temp / "files");
    }

    // names are taken relative to from, and are put into the command as given, so the caller
    // quotes any name with a space. It returns void because ASSERT_EQ leaves the enclosing
    // function with a plain return; a failure ends make() and marks the test failed.
    void make(const fs::path& path, const std::string& names, const fs::path& from) {
        const auto made =
            door.run(ArchiveKind::Lzh, "a -x \"" + path.string() + "\" " + names, from);
        ASSERT_EQ(made.result, 0) << made.output;
    }

    // The window as the program makes it, with the scripted prompts.
    std::unique_ptr<CButtonMainDlg> open(const fs::path& commandLine = {}) {
        // The fields are given by position, so their order must follow the struct. An empty
        // command line makes the window begin with a new archive. The factory at the end lets the
        // window build its own prompts with itself as their parent; it captures the fixture, which
        // therefore has to outlive the window.
        kiri::mainwnd::MainWindowContext context{door,
                                                 profile,
                                                 slot,
                                                 commandLine.empty() ? QString() : Q(commandLine),
                                                 Q(temp / "tmp"),
                                                 {},
                                                 [this](QWidget* window, const QString& path) {
                                                     return std::make_unique<ScriptedBoxes>(
                                                         window, path, script);
                                                 }};
        auto window = std::make_unique<CButtonMainDlg>(context);
        // The window is initialised before it is shown, and the settings are changed only after
        // both, on the window's own copy, so the values below are the ones in force when a test
        // clicks.
        window->initialise();
        window->show();
        kiri::app::Settings& settings = window->settings();
        settings.UnpackFlag = 0; // straight into DefDir, no directory dialog
        settings.UnpackOpen = 0;
        // Extraction goes to a directory with a space in its name, so each extracting test covers
        // that case too.
        settings.DefDir = Q(out);
        settings.EndFlag = 1;
        settings.StopFlag = 0;
        return window;
    }

    // The name must be the object name of a button in the window; findChild gives null for any
    // other, and callers use the result directly.
    static QPushButton* button(CButtonMainDlg& window, const char* name) {
        return window.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    static QString caption(CButtonMainDlg& window, const char* name) {
        return window.findChild<kiri::widgets::Panel3D*>(QString::fromLatin1(name))->caption();
    }
    // The enabled state of the eight buttons, from the top.
    static std::string states(CButtonMainDlg& window) {
        // One character per button in the order below. "10100001" is open, pack and end, the state
        // with no entries; "10100111" adds select-all and sort once entries are listed; "11111111"
        // needs at least one marked entry as well.
        std::string text;
        for (const char* name : {"IDC_FILEOPEN", "IDC_UNPACK", "IDC_PACK", "IDC_DELETE", "IDC_VIEW",
                                 "IDC_SELALL", "IDC_SORT", "IDC_END"}) {
            text += button(window, name)->isEnabled() ? '1' : '0';
        }
        return text;
    }
    // Reads the model row by row, so the result has the order on screen, which depends on the sort
    // setting. A test that cares only about the contents sorts it first.
    static QStringList shownPaths(CButtonMainDlg& window) {
        QStringList paths;
        const auto& model = window.contents().model();
        for (int row = 0; row < model.rowCount(); ++row) {
            paths << model.entryAt(row).Path();
        }
        return paths;
    }
    // Marks exactly the entries with these paths.
    static void mark(CButtonMainDlg& window, const QStringList& paths) {
        auto& contents = window.contents();
        // Cleared first because the loop below only ever adds to the selection.
        contents.selection().clearSelection();
        for (int row = 0; row < contents.model().rowCount(); ++row) {
            if (paths.contains(contents.model().entryAt(row).Path())) {
                // Select adds the row to those already chosen; a mode that clears would leave just
                // the last match marked.
                contents.selection().select(contents.model().index(row),
                                            QItemSelectionModel::Select);
            }
        }
        // Catches a path that is not in the list, which the loop would otherwise pass over
        // silently.
        ASSERT_EQ(contents.MarkedCount(), paths.size());
    }
    // Asks the door about the file on disk rather than the window, so a list that is out of step
    // with its archive is noticed. Whole output lines are compared with the names below and all
    // other lines are dropped. A test that packs some other file must add its name here, or the
    // member will not be counted.
    QStringList memberPaths(const fs::path& path) {
        const auto listed = door.run(ArchiveKind::Lzh, "l -x \"" + path.string() + "\"");
        QStringList members;
        for (const QString& line : QString::fromStdString(listed.output).split(u'\n')) {
            for (const QString& name : QStringList{"readme.txt", "src/main.c", "src/lib/util.c",
                                                   "日本語 メモ.txt", "added.txt"}) {
                if (line == name) {
                    members << name;
                }
            }
        }
        return members;
    }

    // Declared first because the members below build their paths from it. Members are destroyed in
    // reverse, so the directory also outlasts the door, the profile and the slot.
    kiri::test::TempDir temp;
    fs::path out = temp / "out dir";
    fs::path archive;
    kiri::app::ArchiverLibraryImpl door;
    kiri::app::ProfileFile profile{Q(temp / "config" / "kiri" / "KIRI.INI")};
    kiri::app::InstanceSlot slot{Q(temp / "slots")};
    ScriptedBoxes::Script script;
};

// Two of the four entries are marked, so an extraction that ignored the marks would leave extra
// files behind.
TEST_F(ButtonPanelOperationsTest, UnpackExtractsTheMarkedEntriesAndTellsHowMany) {
    auto window = open(archive);
    ASSERT_EQ(shownPaths(*window).size(), 4);
    mark(*window, {"readme.txt", "日本語 メモ.txt"});
    EXPECT_EQ(states(*window), "11111111");

    QTest::mouseClick(button(*window, "IDC_UNPACK"), Qt::LeftButton);

    // The comparison covers the whole tree: names, contents, and the absence of anything else in
    // the output directory.
    EXPECT_EQ(kiri::test::readTree(out),
              (std::map<std::string, std::string>{{"readme.txt", std::string(1000, 'r')},
                                                  {"日本語 メモ.txt", std::string(300, 'j')}}));
    EXPECT_EQ(script.messages, QStringList{"2個のファイルを解凍しました。"});
    // Every command is back, Esc closes again.
    EXPECT_EQ(states(*window), "11111111");
    EXPECT_TRUE(window->escapeCloses());
}

// The click on the unpack button does not return until the run is over, so the stop has to come
// from a timer that fires inside the run. That timer also notes the main window's state at that
// moment, and the checks follow after the click.
TEST_F(ButtonPanelOperationsTest, StopButtonEndsAMultiEntryExtraction) {
    // Small members: each run is over before the door would look at events.
    std::string names;
    // Counting from 100 keeps every number three digits long, f100 to f139, so sorting by name is
    // the same as sorting by number. The check of the extracted files relies on this.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "f" + std::to_string(100 + i) + ".txt";
        // The index seeds the text, so each member has contents that can be worked out again
        // later.
        kiri::test::writeFile(temp / "many" / name, kiri::test::sampleText(300, unsigned(i)));
        names += name + ' ';
    }
    const fs::path many = temp / "many.lzh";
    make(many, names, temp / "many");
    auto window = open(many);
    window->settings().StopFlag = 1;
    window->contents().MarkAllEntries();
    ASSERT_EQ(window->contents().MarkedCount(), 40);

    // Pressed while the sixth member is under way: only the progress window
    // takes input then, and every command of the main window is off.
    std::string statesDuring;
    // Starts with the opposite of the expected value, so the check passes only if the timer really
    // read the window.
    bool escapeDuring = true;
    QWidget* progressParent = nullptr;
    bool progressShown = false;
    QTimer watch;
    // An interval of zero fires on every pass of the event loop, often enough to meet one
    // particular short-lived member.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<kiri::operations::CExtractProgressDlg*>(top);
            // The null test must come first, since most top-level widgets are not the progress
            // window. Counting from f100.txt, f105.txt is the sixth member, so five are complete
            // when it is shown.
            if (!progress || !progress->isVisible() ||
                progress->findChild<kiri::widgets::Panel3D*>("IDC_FILE")->caption() != "f105.txt") {
                continue;
            }
            // Stopped before the click, so that events handled during the click cannot enter this
            // function again.
            watch.stop();
            progressShown = true;
            progressParent = progress->parentWidget();
            statesDuring = states(*window);
            escapeDuring = window->escapeCloses();
            QTest::mouseClick(progress->findChild<QPushButton*>("IDC_COMMAND3D1"), Qt::LeftButton);
            // Leaves the loop at once: the click may close windows, and the list being walked was
            // taken before it.
            return;
        }
    });
    // Must run before the click below, which blocks until the extraction ends.
    watch.start();
    QTest::mouseClick(button(*window, "IDC_UNPACK"), Qt::LeftButton);

    // Without this the values noted by the timer would still be their initial ones, and the checks
    // below would say nothing about the run.
    ASSERT_TRUE(progressShown);
    EXPECT_EQ(progressParent, window.get());
    EXPECT_EQ(statesDuring, "00000000");
    EXPECT_FALSE(escapeDuring);
    const auto extracted = kiri::test::readTree(out);
    // f100 to f104 were finished when stop was pressed, hence at least five. The upper bound
    // leaves room for the stop to take effect a few members later, up to nine of the forty.
    EXPECT_GE(extracted.size(), 5u);
    EXPECT_LT(extracted.size(), 10u);
    // The run stopped after whole members, in list order.
    int expected = 100;
    // The map iterates in name order, so counting up from 100 shows that no member was skipped and
    // none was written in part.
    for (const auto& [name, content] : extracted) {
        EXPECT_EQ(name, "f" + std::to_string(expected) + ".txt");
        EXPECT_EQ(content, kiri::test::sampleText(300, unsigned(expected - 100)));
        ++expected;
    }
    // A stopped run reports no count; a message here would mean it was treated as complete.
    EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join(u'|').toStdString();
    EXPECT_EQ(states(*window), "11111111");
    EXPECT_TRUE(window->escapeCloses());
}

TEST_F(ButtonPanelOperationsTest, DeleteAsksThenListsAgainAndTheWholeArchiveLeavesNothing) {
    auto window = open(archive);
    mark(*window, {"src/main.c"});
    // One answer only: the first question is refused, and everything after it falls back to the
    // agreeing default.
    script.answers = {MessageAnswer::Cancel};
    QTest::mouseClick(button(*window, "IDC_DELETE"), Qt::LeftButton);
    EXPECT_EQ(script.messages, QStringList{"マークしたファイルを削除します"});
    // Checked on disk, since the refusal must leave the archive itself as it was.
    EXPECT_EQ(memberPaths(archive).size(), 4);

    script.messages.clear();
    QTest::mouseClick(button(*window, "IDC_DELETE"), Qt::LeftButton);
    EXPECT_EQ(script.messages,
              (QStringList{"マークしたファイルを削除します", "1個のファイルを削除しました。"}));
    EXPECT_EQ(memberPaths(archive),
              (QStringList{"readme.txt", "src/lib/util.c", "日本語 メモ.txt"}));
    // The order on screen follows the sort setting, so only the set of names is compared.
    QStringList shown = shownPaths(*window);
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"readme.txt", "src/lib/util.c", "日本語 メモ.txt"}));
    // 1000 + 500 + 300 bytes remain once the 2000 of src/main.c are gone.
    EXPECT_EQ(caption(*window, "IDC_FILESIZE"), "3 file(s), 1800 bytes ");

    // Every entry: the archive file goes, and nothing of it comes back.
    window->contents().MarkAllEntries();
    QTest::mouseClick(button(*window, "IDC_DELETE"), Qt::LeftButton);
    EXPECT_FALSE(fs::exists(archive));
    // Back to the state of an empty window: open, pack and end.
    EXPECT_EQ(states(*window), "10100001");
    EXPECT_EQ(window->contents().model().rowCount(), 0);
    EXPECT_EQ(window->contents().EntryCount(), 0);
    EXPECT_EQ(caption(*window, "IDC_FILESIZE"), "0 file(s), 0 bytes ");
    EXPECT_EQ(caption(*window, "IDC_FILESELECT"), "選択 0 file(s), 0 bytes");
    // Picks a sort kind different from the current one, so that the choice is a real change.
    // Sorting again must not bring back entries of the deleted archive from anything the list
    // still holds.
    const int other = window->settings().Sort1 == 1 ? 2 : 1;
    window->contents().ApplySortChoice(other, 0);
    EXPECT_EQ(window->contents().model().rowCount(), 0);
    EXPECT_EQ(caption(*window, "IDC_FILESIZE"), "0 file(s), 0 bytes ");
}

TEST_F(ButtonPanelOperationsTest, PackFromTheFileDialogThenCloseAsksToSaveTheNewArchive) {
    kiri::test::writeFile(temp / "pick" / "added.txt", "added by the file dialog\n");
    auto window = open();
    // A failed ASSERT inside the handler leaves only the handler, not the test. The flag stays
    // false in that case, and also when no dialog appears, and the check after the click catches
    // both.
    bool answered = false;
    kiri::test::answerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<kiri::dialogs::COpenFileDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>("IDC_FILENAME")->setText(Q(temp / "pick" / "added.txt"));
        dialog->findChild<QPushButton*>("IDOK")->click();
        answered = true;
    });
    QTest::mouseClick(button(*window, "IDC_PACK"), Qt::LeftButton);
    ASSERT_TRUE(answered);

    // A new archive lives in the work directory under this name until it is saved elsewhere.
    const fs::path newArchive = window->workDirectory()->FilesystemPath() / "newfile.lzh";
    EXPECT_EQ(memberPaths(newArchive), QStringList{"added.txt"});
    EXPECT_EQ(shownPaths(*window), QStringList{"added.txt"});
    // This flag is what makes closing ask the save question in the steps below.
    EXPECT_TRUE(window->operations().ArchiveModified());
    EXPECT_EQ(script.messages, QStringList{"1個のファイルを圧縮しました。"});

    // Cancel keeps the window open with its new archive.
    const QString question = "'newfile.lzh'は更新されています。保存しますか？";
    script.messages.clear();
    // Three closing attempts follow with the answers Cancel, Yes and No; only the last may end the
    // window.
    script.answers = {MessageAnswer::Cancel};
    QTest::mouseClick(button(*window, "IDC_END"), Qt::LeftButton);
    EXPECT_EQ(script.messages, QStringList{question});
    EXPECT_FALSE(window->hasEnded());
    EXPECT_TRUE(fs::exists(newArchive));

    // Yes with the save dialog cancelled stays open too.
    script.answers = {MessageAnswer::Yes};
    // Esc has to pass through the same question as the end button.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->hasEnded());

    // No closes without saving.
    script.answers = {MessageAnswer::No};
    QTest::mouseClick(button(*window, "IDC_END"), Qt::LeftButton);
    // messages was cleared before the first attempt only, so three attempts leave the question
    // three times.
    EXPECT_EQ(script.messages, (QStringList{question, question, question}));
    EXPECT_TRUE(window->hasEnded());
    EXPECT_EQ(window->result(), 1);
}

// A termination signal ends the window with done(1), without the save
// question: the changed new archive is copied out before the work directory
// goes.
TEST_F(ButtonPanelOperationsTest, EndingWithoutTheSaveQuestionKeepsTheNewArchive) {
    // Recovered archives go below the data directory, so it is moved into the temporary tree
    // before the window is made.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((temp / "data").string()));
    kiri::test::writeFile(temp / "pick" / "added.txt", "kept after a signal\n");
    auto window = open();
    kiri::test::answerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<kiri::dialogs::COpenFileDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>("IDC_FILENAME")->setText(Q(temp / "pick" / "added.txt"));
        dialog->findChild<QPushButton*>("IDOK")->click();
    });
    QTest::mouseClick(button(*window, "IDC_PACK"), Qt::LeftButton);
    ASSERT_TRUE(window->operations().ArchiveModified());
    // Noted now, because the directory is expected to be gone after done().
    const fs::path work = window->workDirectory()->FilesystemPath();

    script.messages.clear();
    // Called directly: going through the end button would raise the save question.
    window->done(1);
    EXPECT_TRUE(script.messages.isEmpty()) << "nothing may be asked on this path";
    EXPECT_FALSE(fs::exists(work));
    std::vector<fs::path> kept;
    // directory_iterator throws when the directory does not exist, so a missing copy fails the
    // test here as well.
    for (const auto& entry : fs::directory_iterator(temp / "data" / "kiri" / "recovered")) {
        kept.push_back(entry.path());
    }
    // The name of the kept file is left open; what counts is that there is exactly one and that it
    // holds the packed member.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(memberPaths(kept[0]), QStringList{"added.txt"});
    // The environment belongs to the process, not to the fixture, so it is put back for the tests
    // that follow.
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(ButtonPanelOperationsTest, OpenCommandOffersTheNewArchiveFirstAndSavesIt) {
    kiri::test::writeFile(temp / "pick" / "added.txt", "added\n");
    auto window = open();
    kiri::test::answerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<kiri::dialogs::COpenFileDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>("IDC_FILENAME")->setText(Q(temp / "pick" / "added.txt"));
        dialog->findChild<QPushButton*>("IDOK")->click();
    });
    QTest::mouseClick(button(*window, "IDC_PACK"), Qt::LeftButton);
    ASSERT_TRUE(window->operations().ArchiveModified());

    // Cancel at the save question: the open command goes no further.
    script.messages.clear();
    // No file dialog is armed for this click, because a refused question must stop the command
    // before it opens one.
    script.answers = {MessageAnswer::Cancel};
    QTest::mouseClick(button(*window, "IDC_FILEOPEN"), Qt::LeftButton);
    EXPECT_EQ(script.messages.size(), 1);
    EXPECT_EQ(shownPaths(*window), QStringList{"added.txt"});

    // Yes saves a copy, then the open command lists the chosen archive and
    // clears the work directory.
    const fs::path saved = temp / "saved copy.lzh";
    // The scripted choice stands in for the save dialog, so the handler armed below first meets
    // the real file dialog. The order within the click is question, save, then choice of the
    // archive to open.
    script.saveAs = kiri::operations::SaveChoice{Q(saved), Q(temp.path()), false};
    script.answers = {MessageAnswer::Yes};
    kiri::test::answerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<kiri::dialogs::COpenFileDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>("IDC_FILENAME")->setText(Q(archive));
        dialog->findChild<QPushButton*>("IDOK")->click();
    });
    QTest::mouseClick(button(*window, "IDC_FILEOPEN"), Qt::LeftButton);
    EXPECT_EQ(memberPaths(saved), QStringList{"added.txt"});
    EXPECT_FALSE(window->operations().ArchiveModified());
    EXPECT_EQ(shownPaths(*window).size(), 4);
    // The unsaved original must be gone too, or a later new archive would begin with old contents.
    EXPECT_FALSE(fs::exists(window->workDirectory()->FilesystemPath() / "newfile.lzh"));
}

// Files dropped onto the window (the drop itself between processes is
// XdndTest's), handled as a drop is.
void dropOnto(CButtonMainDlg& window, const std::vector<fs::path>& paths, bool modifier = false) {
    // Builds the data as a list of file URLs, then takes the same steps as a real drop: the items
    // are read from the data and handed to the window's drop handler.
    QMimeData data;
    QList<QUrl> urls;
    for (const fs::path& path : paths) {
        urls << QUrl::fromLocalFile(Q(path));
    }
    data.setUrls(urls);
    auto& drops = window.dragAndDrop()->Drops();
    drops.Handle(kiri::viewers::FileDropHandler::ItemsOf(data), modifier);
}

// Each drop starts from what the previous one left: first a new archive with one member, then a
// drop that changes nothing, then a refused and an accepted replacement.
TEST_F(ButtonPanelOperationsTest, ADroppedFileIsPackedAndADroppedArchiveAsksToSaveFirst) {
    kiri::test::writeFile(temp / "pick" / "added.txt", "added\n");
    kiri::test::writeFile(temp / "pick" / "more.txt", "more\n");
    auto window = open();
    dropOnto(*window, {temp / "pick" / "added.txt"});
    ASSERT_TRUE(window->operations().ArchiveModified());
    EXPECT_EQ(shownPaths(*window), QStringList{"added.txt"});
    // Two without a modifier are opened, and neither is an archive.
    dropOnto(*window, {temp / "pick" / "added.txt", temp / "pick" / "more.txt"});
    EXPECT_EQ(shownPaths(*window), QStringList{"added.txt"});

    // A dropped archive asks the open command's save question first.
    script.messages.clear();
    script.answers = {MessageAnswer::Cancel};
    dropOnto(*window, {archive});
    // One message only: the refusal ends the drop, and the list below still shows the new archive.
    EXPECT_EQ(script.messages.size(), 1);
    EXPECT_EQ(shownPaths(*window), QStringList{"added.txt"});

    const fs::path saved = temp / "saved copy.lzh";
    script.saveAs = kiri::operations::SaveChoice{Q(saved), Q(temp.path()), false};
    script.answers = {MessageAnswer::Yes};
    dropOnto(*window, {archive});
    EXPECT_EQ(memberPaths(saved), QStringList{"added.txt"});
    EXPECT_EQ(shownPaths(*window).size(), 4);
    // The title carries the full path, which shows that the dropped file was opened in place and
    // not packed into another archive.
    EXPECT_TRUE(window->windowTitle().contains(Q(archive)));
    // Entries are listed but none is marked, so unpack, delete and view are off.
    EXPECT_EQ(states(*window), "10100111");
}

} // namespace
