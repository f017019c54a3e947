/*
 * Exercises the LZH and ZIP extraction from switch building to the final message. The fixture
 * makes a real archive, lists it into a window and marks entries; an operation then runs over that
 * window with shared settings and scripted prompts. One factory wires in the real library, so
 * tests can look at the files that arrived, and the other a recording one, so tests can compare
 * exact command strings and mode calls. Settings, marks, files in the way and scripted answers
 * must be in place before the operation starts, because it consults them as it goes.
 */
#include "operations/ExtractOperation.h"

#include "OperationsTestSupport.h"
#include "app/ArchiverLibraryImpl.h"
#include "support/Process.h"
#include "support/QtTestEnvironment.h"

#include <QApplication>
#include <sys/stat.h>

namespace kiri::test {
namespace {

using operations::ExtractOperation;
using operations::ExtractOutcome;
using operations::MessageIcon;
using operations::OverwriteDecision;

// Registration happens during static initialisation, before the tests are run. GoogleTest takes
// ownership of the environment, so the pointer is kept merely to have something to initialise.
const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

// The fixture is rebuilt for each test, so files, settings, queued answers and recorded calls do
// not leak from one test into the next.
class ExtractTest : public ::testing::Test {
protected:
    ExtractTest() {
        // Both directories exist before the test body runs: tests put files in the way under out,
        // and the rename test expects the work directory to be present and empty afterwards.
        window.workDirectory = temp / "work";
        fs::create_directories(window.workDirectory);
        fs::create_directories(out);
    }

    // Makes the archive, opens it in the window and marks every entry.
    void Open(const std::map<std::string, std::string>& files, const fs::path& archive = {}) {
        // The source tree is named after the archive, src-doc.lzh or src-four.lzh for example, so
        // a test that opens two archives does not mix the files of one into the other's sources.
        const fs::path file = archive.empty() ? temp / "doc.lzh" : archive;
        MakeArchive(file, files, temp / ("src-" + file.filename().string()));
        window.archivePath = Q(file);
        // A failed assertion here returns from Open, not from the test that called it. The test
        // then goes on with nothing marked, so look at this failure first when later ones follow.
        ASSERT_TRUE(window.Load());
        window.MarkAll();
    }

    // Runs against the real library, so files do arrive on disk. The last argument is the
    // free-space probe; it returns no figure here, and the free-space test passes a probe of its
    // own instead.
    ExtractOperation Real() {
        return ExtractOperation(door, settings, window, prompts, app::MainWindowKind::ButtonPanel,
                                [](const QString&) { return std::optional<qint64>(); });
    }
    // Differs from Real() in the door alone. Commands are recorded and no file is written, so a
    // file in the way keeps its content after such a run.
    ExtractOperation Fake() {
        return ExtractOperation(fake, settings, window, prompts, app::MainWindowKind::ButtonPanel,
                                [](const QString&) { return std::optional<qint64>(); });
    }
    // The argument already ends in a blank. Expected strings add one more, which is why two blanks
    // stand between archive and destination in the commands.
    std::string Arc() const { return operations::ArchiveCommandArgument(window).toStdString(); }

    // temp must stay the first member: out is initialised from it, and members are destroyed in
    // reverse order, so the window and both doors are gone before the directory is.
    TempDir temp;
    fs::path out = temp / "out";
    app::Settings settings;
    ListedWindow window;
    ScriptedPrompts prompts;
    app::ArchiverLibraryImpl door;
    app::RecordingArchiverLibrary fake;
};

// Calls the switch builder directly, without a window or archive. A refusing answer (No or Cancel)
// gives an empty string, meaning there is no run to make. Rename gives the same string in both
// columns, since that run goes to the work directory and must not recreate the member's
// directories there.
TEST(ExtractSwitches, TableOfMOptionXOptionAndAnswers) {
    using operations::OverwriteAnswer;
    struct Row {
        // An mOption of 0 takes the answer into account: NoExistingFile gives -m0, while
        // OverwriteYes gives -c1 -m1. Values 1 and 2 pass their number on, fused with x1 as -x1m1
        // when paths are kept and alone as -m1 when not. The row with 7 shows a value beyond these
        // being treated like 0.
        int mOption;
        bool overwriteAll;
        OverwriteAnswer answer;
        // withX is expected when the second argument of LzhSwitches is true and withoutX when it
        // is false, so one row covers both settings. The blanks count too: each non-empty string
        // ends in one, ready for the archive argument.
        const char* withX;
        const char* withoutX;
    };
    const Row rows[] = {
        {0, true, operations::NoExistingFile, "e -c1 -m1 -p -x1 ", "e -c1 -m1 -p "},
        {0, false, operations::NoExistingFile, "e -m0 -x1 -p ", "e -m0 -p "},
        {0, false, operations::OverwriteYes, "e -c1 -m1 -x1 -p ", "e -c1 -m1 -p "},
        {0, false, operations::OverwriteAll, "e -c1 -m1 -x1 -p ", "e -c1 -m1 -p "},
        {0, false, operations::OverwriteNo, "", ""},
        {0, false, operations::OverwriteCancel, "", ""},
        {0, false, operations::OverwriteRename, "e -c1 -m1 -p ", "e -c1 -m1 -p "},
        {1, false, operations::NoExistingFile, "e -p -x1m1 ", "e -m1 -p "},
        {2, false, operations::NoExistingFile, "e -p -x1m2 ", "e -m2 -p "},
        {7, false, operations::NoExistingFile, "e -m0 -x1 -p ", "e -m0 -p "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.mOption) + " " + std::to_string(row.answer));
        EXPECT_EQ(ExtractOperation::LzhSwitches(row.mOption, true, row.overwriteAll, row.answer),
                  QString::fromUtf8(row.withX));
        EXPECT_EQ(ExtractOperation::LzhSwitches(row.mOption, false, row.overwriteAll, row.answer),
                  QString::fromUtf8(row.withoutX));
    }
}

// One command is issued per marked entry, in listing order. README.txt comes first because the
// archive was filled from a sorted map, where 'R' precedes 'S'.
TEST_F(ExtractTest, CommandNamesTheMemberByItsTruePathAfterTwoBlanks) {
    Open({{"Src/Main.c", "int main;"}, {"README.txt", "read me"}});
    // Keeps the members' directories, which shows up as -x1 in the commands. The member is still
    // named by its full stored path.
    settings.DirXFlag = 1;
    Fake().ExtractEntries(Q(out));
    const std::string dest = out.string() + "/";
    EXPECT_EQ(fake.commands(), (std::vector<std::string>{
                                   "e -m0 -x1 -p " + Arc() + " " + dest + " README.txt",
                                   "e -m0 -x1 -p " + Arc() + " " + dest + " Src/Main.c",
                               }));
    // Pins down the trailing blank that the expected strings above depend on.
    EXPECT_EQ(Arc().back(), ' ');
    EXPECT_TRUE(prompts.overwriteQuestions.empty()); // nothing was in the way
}

// The names are picked to upset command parsing: a blank, a leading dash that could read as a
// switch, embedded quotes and multibyte characters. The archive and the destination contain blanks
// as well, so all three parts of the command need quoting.
TEST_F(ExtractTest, PathsWithBlanksQuotesDashesAndJapaneseAreQuotedAndExtracted) {
    const std::map<std::string, std::string> files = {
        {"my docs/a b.txt", "blank"},
        {"-dash.txt", "dash"},
        {"say \"hi\".txt", "quote"},
        {"日本語/ファイル.txt", "japanese"},
    };
    Open(files, temp / "my archive.lzh");
    settings.DirXFlag = 1;
    settings.EndFlag = 1;
    // This directory does not exist yet; the extraction has to create it.
    const fs::path dest = temp / "out dir";
    const ExtractOutcome outcome = Real().ExtractEntries(Q(dest));
    EXPECT_EQ(outcome.Extracted, 4);
    // readTree reports directories too, with a trailing slash and empty content, so the comparison
    // also proves that no stray directory was made.
    EXPECT_EQ(readTree(dest), (std::map<std::string, std::string>{
                                  {"-dash.txt", "dash"},
                                  {"my docs/", ""},
                                  {"my docs/a b.txt", "blank"},
                                  {"say \"hi\".txt", "quote"},
                                  {"日本語/", ""},
                                  {"日本語/ファイル.txt", "japanese"},
                              }));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("4個のファイルを解凍しました。"));
    EXPECT_EQ(prompts.messages[0].title, QStringLiteral("ファイルの解凍"));
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Information);

    // The same through the recording door shows the quoting.
    window.marked = {0};
    Fake().ExtractEntries(Q(dest));
    // The first run left -dash.txt in the destination, so the question is asked; with no scripted
    // answer the prompts say yes, giving -c1 -m1 instead of -m0. The slash after the directory
    // goes inside the quotes.
    EXPECT_EQ(fake.commands().at(0), "e -c1 -m1 -x1 -p \"" + (temp / "my archive.lzh").string() +
                                         "\"  \"" + dest.string() + "/\" \"-dash.txt\"");
}

// With four entries the pushes are 1/4 = 25, 50, 75 and 100, followed by a closing push of 100. A
// single entry would start at 1/1 = 100, yet 50 is expected, so the bar does not look finished
// before the work is.
TEST_F(ExtractTest, PercentagesForOneAndForFourEntries) {
    settings.mOption = 1;
    Open({{"a.txt", "a"}});
    Fake().ExtractEntries(Q(out));
    std::vector<int> percents;
    for (const auto& push : prompts.extractProgress.pushes) {
        percents.push_back(push.Percent);
    }
    EXPECT_EQ(percents, (std::vector<int>{50, 100}));

    Open({{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}, {"d.txt", "d"}}, temp / "four.lzh");
    // Resets the counters as well as the pushes; without this the closed count below would include
    // the first run's window.
    prompts.extractProgress = {};
    Fake().ExtractEntries(Q(out));
    percents.clear();
    for (const auto& push : prompts.extractProgress.pushes) {
        percents.push_back(push.Percent);
    }
    EXPECT_EQ(percents, (std::vector<int>{25, 50, 75, 100, 100}));
    const auto& last = prompts.extractProgress.pushes.back();
    EXPECT_EQ(last.Caption, QStringLiteral("LZHファイルの解凍"));
    EXPECT_EQ(last.Destination, Q(out));
    EXPECT_EQ(last.CurrentFile, QStringLiteral("d.txt"));
    // StopFlag was not set in this test, so the stop button stays disabled.
    EXPECT_FALSE(last.StopEnabled);
    // The count rises in the progress window's destructor, so this shows that the operation let go
    // of its window.
    EXPECT_EQ(prompts.extractProgress.closed, 1);
}

// Only 3.txt has a file in its way, so the single scripted answer is used up there. Entries 1 and
// 2 are already written and stay, 3 keeps the user's content, and 4 and 5 are not started.
TEST_F(ExtractTest, CancelAtTheThirdOfFiveLeavesTwoAndRestoresTheWindow) {
    Open({{"1.txt", "1"}, {"2.txt", "2"}, {"3.txt", "3"}, {"4.txt", "4"}, {"5.txt", "5"}});
    writeFile(out / "3.txt", "mine");
    settings.EndFlag = 1;
    settings.StopFlag = 1;
    prompts.overwriteAnswers = {{operations::OverwriteCancel, {}}};
    const ExtractOutcome outcome = Real().ExtractEntries(Q(out));
    EXPECT_EQ(outcome.Ending, ExtractOutcome::End::Cancelled);
    // Runs counts library calls: 1.txt and 2.txt make two, and the cancelled third does not reach
    // the library.
    EXPECT_EQ(outcome.Runs, 2);
    EXPECT_EQ(readTree(out), (std::map<std::string, std::string>{
                                 {"1.txt", "1"}, {"2.txt", "2"}, {"3.txt", "mine"}}));
    EXPECT_TRUE(prompts.messages.empty()); // no completion message
    // Leaving early must undo the lock-down of the window just as a full run does, otherwise the
    // user could no longer close it or issue commands.
    EXPECT_TRUE(window.escapeCloses);
    EXPECT_EQ(window.openAndEnd, true);
    EXPECT_EQ(window.states.back().unpack, true);
    EXPECT_EQ(window.states.back().erase, true);
    // The modes live in the door's session and would outlast the operation, so they have to be
    // back at background 0 and cursor 1 even after a cancel.
    EXPECT_EQ(door.lhaSession().backgroundMode(), 0);
    EXPECT_EQ(door.lhaSession().cursorMode(), 1);
}

// Stopping is checked between entries: a request made during a run lets that run finish and
// prevents the next one.
TEST_F(ExtractTest, StopDuringTheSecondOfFiveCompletesItAndRestoresModes) {
    Open({{"1.txt", "1"}, {"2.txt", "2"}, {"3.txt", "3"}, {"4.txt", "4"}, {"5.txt", "5"}});
    settings.StopFlag = 1;
    settings.mOption = 1;
    // Starts as true, and the optional below starts empty, so the checks further down fail if the
    // callback is never called.
    bool escapeDuringRun = true;
    std::optional<bool> openEndDuringRun;
    fake.onRun([&](const app::RecordingArchiverLibrary::Call&) {
        escapeDuringRun = window.escapeCloses;
        openEndDuringRun = window.openAndEnd;
        // The fake has recorded the current command by the time it calls back, so a size of 2
        // means the second run is in progress.
        if (fake.commands().size() == 2) {
            prompts.extractProgress.stop = true;
        }
    });
    const ExtractOutcome outcome = Fake().ExtractEntries(Q(out));
    EXPECT_EQ(outcome.Ending, ExtractOutcome::End::Stopped);
    EXPECT_EQ(fake.commands().size(), 2u);
    EXPECT_FALSE(escapeDuringRun);
    EXPECT_EQ(openEndDuringRun, false);
    EXPECT_EQ(window.states.front().pack, false); // every command off during the run
    EXPECT_EQ(window.states.front().sort, false);
    EXPECT_TRUE(window.escapeCloses);
    EXPECT_EQ(window.openAndEnd, true);
    // The modes are set once around the whole operation, not per entry, and undone in reverse
    // order.
    EXPECT_EQ(fake.modeCalls(),
              (std::vector<std::string>{"background 1", "cursor 0", "cursor 1", "background 0"}));
    // Checks the modes as they stood at the moment of each run; the list of mode calls alone would
    // not show that the runs fell between switching on and switching off.
    for (const auto& call : fake.calls()) {
        if (call.type == app::RecordingArchiverLibrary::Call::Type::Run) {
            EXPECT_EQ(call.backgroundMode, 1);
            EXPECT_EQ(call.cursorMode, 0);
        }
    }
    EXPECT_TRUE(prompts.extractProgress.pushes.front().StopEnabled);
    EXPECT_TRUE(prompts.messages.empty());
}

// No skips a.txt, All overwrites b.txt and silences the question for c.txt and d.txt. That leaves
// three runs, and three files in the completion message.
TEST_F(ExtractTest, AnswersNoAndAllSteerTheRun) {
    Open({{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}, {"d.txt", "new d"}});
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
        writeFile(out / name, "old");
    }
    settings.EndFlag = 1;
    prompts.overwriteAnswers = {{operations::OverwriteNo, {}}, {operations::OverwriteAll, {}}};
    const ExtractOutcome outcome = Real().ExtractEntries(Q(out));
    EXPECT_EQ(prompts.overwriteQuestions.size(), 2u); // asked for a and b, not after "all"
    EXPECT_EQ(outcome.Runs, 3);
    EXPECT_EQ(readFile(out / "a.txt"), "old");
    EXPECT_EQ(readFile(out / "d.txt"), "new d");
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("3個のファイルを解凍しました。")});

    // The next run asks again.
    prompts.overwriteAnswers = {{operations::OverwriteNo, {}}};
    Real().ExtractEntries(Q(out));
    // "All" must not survive into the next operation. Four more questions are asked, 2 + 4 = 6:
    // a.txt takes the scripted No, and the others fall back to the default yes.
    EXPECT_EQ(prompts.overwriteQuestions.size(), 6u);
}

// A renamed member is extracted to the work directory first and then copied beside the existing
// file under the new name, so the file in the way is not touched.
TEST_F(ExtractTest, RenameCopiesToTheNewNameAndLeavesNothingInTheWorkDirectory) {
    Open({{"doc/readme.txt", "archived"}, {"other.txt", "other"}});
    settings.DirXFlag = 1;
    writeFile(out / "doc/readme.txt", "mine");
    prompts.overwriteAnswers = {{operations::OverwriteRename, QStringLiteral("新しい名前.txt")}};
    // The run goes to the work directory without the member's directories.
    Fake().ExtractEntries(Q(out));
    const std::string work = window.workDirectory.string() + "/";
    // There is no -x1 despite DirXFlag, so readme.txt lands directly in the work directory, where
    // the copy expects it. The second command shows that the answer applies to that one member.
    EXPECT_EQ(fake.commands().at(0), "e -c1 -m1 -p " + Arc() + " " + work + " doc/readme.txt");
    EXPECT_EQ(fake.commands().at(1), "e -m0 -x1 -p " + Arc() + " " + out.string() + "/ other.txt");

    // The recorded run consumed the first answer, so the real run needs its own. The files are
    // unchanged in between, as the fake wrote none.
    prompts.overwriteAnswers = {{operations::OverwriteRename, QStringLiteral("新しい名前.txt")}};
    const ExtractOutcome outcome = Real().ExtractEntries(Q(out));
    EXPECT_EQ(outcome.Extracted, 2);
    EXPECT_EQ(readFile(out / "doc/新しい名前.txt"), "archived");
    EXPECT_EQ(readFile(out / "doc/readme.txt"), "mine");
    EXPECT_EQ(readFile(out / "other.txt"), "other");
    // The temporary copy has to be removed, or a later rename of a member with the same name would
    // meet it.
    EXPECT_TRUE(fs::is_empty(window.workDirectory));
}

// The library may leave a file alone or pick another name and still succeed, so the count has to
// follow what was actually written, not the number of runs.
TEST_F(ExtractTest, PoliciesOfTheLibraryAreCountedByWhatArrived) {
    Open({{"a.txt", "archived"}});
    settings.EndFlag = 1;
    // mOption 1: an existing file newer than the member stays, and is not counted.
    settings.mOption = 1;
    writeFile(out / "a.txt", "newer");
    EXPECT_EQ(Real().ExtractEntries(Q(out)).Extracted, 0);
    EXPECT_EQ(readFile(out / "a.txt"), "newer");
    // EndFlag is set, but a count of zero produces no completion message.
    EXPECT_TRUE(prompts.messages.empty());
    // mOption 2: the library writes a free name of its own.
    settings.mOption = 2;
    EXPECT_EQ(Real().ExtractEntries(Q(out)).Extracted, 1);
    // a.txt is still occupied from the step before, so the member arrives as a(1).txt and counts
    // as one.
    EXPECT_EQ(readFile(out / "a(1).txt"), "archived");
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("1個のファイルを解凍しました。")});
}

TEST_F(ExtractTest, CountsAndReasonsComeFromTheRunsRecordsNotItsText) {
    Open({{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
    settings.EndFlag = 1;
    using Kind = app::MemberOutcome::Kind;
    using app::RecordingArchiverLibrary;
    // Where the text and the records part, the records are the truth: a
    // member written (the fake writes no file), one left alone that the text
    // calls extracted, and a failure whose reason only the records give.
    fake.queue(RecordingArchiverLibrary::Answer(0, "", {{Kind::Extracted, "a.txt", "", ""}}));
    fake.queue(RecordingArchiverLibrary::Answer(0, "extracted b.txt\n",
                                                {{Kind::Skipped, "b.txt", "already exists", ""}}));
    fake.queue(RecordingArchiverLibrary::Answer(
        1, "c.txt: CRC error\n",
        {{Kind::Failed, "c.txt", "unknown method -lh9-", "c.txt: unknown method -lh9-"}}));
    const ExtractOutcome outcome = Fake().ExtractEntries(Q(out));
    EXPECT_EQ(fake.commands().size(), 3u);
    EXPECT_EQ(outcome.Extracted, 1);
    EXPECT_EQ(outcome.Failed, 1);
    // The skipped b.txt adds to neither count nor messages. The failure message is a translation
    // of the record's "unknown method -lh9-", not of the "CRC error" in the text, and it follows
    // the completion message.
    EXPECT_EQ(prompts.messageTexts(),
              (QStringList{QStringLiteral("1個のファイルを解凍しました。"),
                           QStringLiteral("ファイル'c.txt'を解凍できませんでした。\n"
                                          "c.txt: 圧縮方法 -lh9- には対応していません")}));
}

TEST_F(ExtractTest, FailuresShowTheLibrarysReasonInsteadOfTheCompletion) {
    Open({{"a.txt", "a"}, {"b.txt", "b"}});
    settings.EndFlag = 1;
    // A destination below a plain file cannot be made.
    writeFile(temp / "plain", "x");
    // Every entry fails for the same cause, and the failures are gathered into one message instead
    // of one per file.
    ExtractOutcome outcome = Real().ExtractEntries(Q(temp / "plain" / "sub"));
    EXPECT_EQ(outcome.Extracted, 0);
    EXPECT_EQ(outcome.Failed, 2);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Stop);
    EXPECT_TRUE(prompts.messages[0].text.startsWith(
        QStringLiteral("2個のファイルを解凍できませんでした。\n")));
    // The library's reason, in Japanese.
    EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("を作成できません")))
        << prompts.messages[0].text.toStdString();

    // The archive deleted after it was listed.
    prompts.messages.clear();
    // The window keeps its earlier listing and marks, so the operation still has an entry to try
    // and meets the missing archive only when it runs.
    fs::remove(temp / "doc.lzh");
    outcome = Real().ExtractEntries(Q(out));
    EXPECT_EQ(outcome.Extracted, 0);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Stop);
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_TRUE(window.escapeCloses);
}

// The volume holds 3 MiB = 3145728 bytes and big.bin needs 4 << 20 = 4194304, so it cannot fit. It
// comes first in the listing; small.txt can follow only if the failed attempt gives its space
// back.
TEST_F(ExtractTest, AFullDiskFailsOneMemberAndKeepsTheOthers) {
    // Being local to the test body, the volume is unmounted before the fixture removes the
    // temporary directory around it.
    SmallVolume volume(temp / "small");
    KIRI_REQUIRE_MOUNT(volume);
    Open({{"big.bin", randomBytes(4 << 20, 7)}, {"small.txt", "small"}});
    settings.EndFlag = 1;
    const ExtractOutcome outcome = Real().ExtractEntries(Q(temp / "small"));
    EXPECT_EQ(outcome.Extracted, 1);
    EXPECT_EQ(outcome.Failed, 1);
    EXPECT_FALSE(fs::exists(temp / "small/big.bin")); // no partial file
    EXPECT_EQ(readFile(temp / "small/small.txt"), "small");
    // A mixed result gives both messages, the completion first and then the failure with the
    // member's name.
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("1個のファイルを解凍しました。"));
    EXPECT_TRUE(prompts.messages[1].text.startsWith(
        QStringLiteral("ファイル'big.bin'を解凍できませんでした。\n")));
}

// The marked members need 1000 + 234 = 1234 bytes. With exactly 1234 free the extraction goes
// ahead; with 1233 it is refused before any command is issued.
TEST_F(ExtractTest, FreeSpaceCheckOfTheDestinationsVolume) {
    Open({{"a.txt", std::string(1000, 'a')}, {"b.txt", std::string(234, 'b')}});
    // Sends the extraction to the archive's own directory, so no directory is asked for and the
    // refusal names temp.
    settings.UnpackOpen = 1;
    qint64 free = 1234;
    // The probe captures free by reference, so changing the variable below affects the same
    // operation object on its second call.
    ExtractOperation operation(fake, settings, window, prompts, app::MainWindowKind::ButtonPanel,
                               [&](const QString&) { return std::optional<qint64>(free); });
    operation.ExtractCommand(); // equal is enough
    EXPECT_EQ(fake.commands().size(), 2u);
    EXPECT_TRUE(prompts.messages.empty());

    free = 1233;
    fake.clearCalls();
    operation.ExtractCommand();
    EXPECT_TRUE(fake.commands().empty());
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text,
              QStringLiteral("解凍ファイルサイズ：   1234ﾊﾞｲﾄ\n解凍先の空き容量　：   1233ﾊﾞｲﾄ\n\n"
                             "指定ドライブ") +
                  Q(temp.path()) + QStringLiteral("に空きスペースがありません"));
    EXPECT_EQ(prompts.messages[0].title, QStringLiteral("ｷﾘｺ"));
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Warning);

    // The real query reads the volume of a destination that does not exist yet.
    SmallVolume volume(temp / "small");
    KIRI_REQUIRE_MOUNT(volume);
    // The directory itself is missing, so the query has to work from an existing parent, which is
    // the mounted volume.
    const auto measured = ExtractOperation::VolumeFreeSpace(Q(temp / "small/not/yet"));
    ASSERT_TRUE(measured);
    // The bounds are 2097152 and 3145728 bytes. The upper one matters most: a figure for the disk
    // around the small volume would normally exceed it.
    EXPECT_GT(*measured, 2 << 20);
    EXPECT_LE(*measured, 3 << 20);
}

// UnpackOpen takes precedence and selects the archive's directory, even with a DefDir present.
// Otherwise DefDir is used silently if it is set and UnpackFlag is 0; an empty DefDir or
// UnpackFlag 1 brings up the dialog.
TEST_F(ExtractTest, DestinationRules) {
    Open({{"a.txt", "a"}});
    const std::string archiveDir = temp.path().string();
    struct Row {
        qint16 unpackOpen, unpackFlag;
        QString defDir;
        bool dialog;
        std::string target;
    };
    const Row rows[] = {
        {1, 1, QStringLiteral("/def"), false, archiveDir + "/"},
        {0, 0, Q(out / "def"), false, (out / "def").string() + "/"},
        {0, 0, QString(), true, (out / "chosen").string() + "/"},
        {0, 1, Q(out / "def"), true, (out / "chosen").string() + "/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target);
        settings.UnpackOpen = row.unpackOpen;
        settings.UnpackFlag = row.unpackFlag;
        settings.DefDir = row.defDir;
        // The dialog writes its choices back into the settings, so this is cleared for every row
        // to keep one row from influencing the next.
        settings.DirXFlag = 0;
        prompts.directory = operations::DirectoryChoice{Q(out / "chosen"), true};
        prompts.directoryRequests.clear();
        fake.clearCalls();
        Fake().ExtractCommand();
        EXPECT_EQ(prompts.directoryRequests.size(), row.dialog ? 1u : 0u);
        ASSERT_EQ(fake.commands().size(), 1u);
        // Searching with a blank on both sides makes the target match as a whole argument, not as
        // the beginning of a longer path.
        EXPECT_NE(fake.commands()[0].find(" " + row.target + " "), std::string::npos)
            << fake.commands()[0];
    }
    // The dialog's choice is remembered; with X on the start directory is DefDir.
    EXPECT_EQ(settings.DirPath, Q(out / "chosen"));
    EXPECT_EQ(settings.DirXFlag, 1);
    // The last row's settings still apply, so the dialog opens again. With DirFlag set it starts
    // at DefDir, out/def, and not at the remembered out/chosen.
    settings.DirFlag = 1;
    // An empty choice stands for a cancelled dialog.
    prompts.directory.reset();
    fake.clearCalls();
    Fake().ExtractCommand();
    EXPECT_EQ(prompts.directoryRequests.back(), std::make_pair(Q(out / "def"), true));
    EXPECT_TRUE(fake.commands().empty()); // cancelled
}

// An archive path without a directory is taken to lie in the work directory. The file is made
// there under its full path first, then the window is given the bare name, and both the archive
// and the destination in the command must resolve to the work directory.
TEST_F(ExtractTest, TheNewArchiveIsNamedInTheWorkDirectory) {
    Open({{"a.txt", "a"}}, window.workDirectory / "newfile.lzh");
    window.archivePath = QStringLiteral("newfile.lzh");
    settings.UnpackOpen = 1;
    Fake().ExtractCommand();
    const std::string work = window.workDirectory.string();
    EXPECT_EQ(fake.commands(),
              (std::vector<std::string>{"e -m0 -p " + work + "/newfile.lzh  " + work + "/ a.txt"}));
}

TEST_F(ExtractTest, ZipEntriesAreExtractedWithoutQuestionsIntoTheirDirectory) {
    Open({{"doc/a.txt", "a"}, {"top.txt", "t"}});
    // Open can list LZH archives only, so the listing is made that way and the kind switched
    // afterwards. The recording door does not need a real ZIP file.
    window.kind = app::ArchiveKind::Zip;
    settings.DirXFlag = 1;
    settings.StopFlag = 1;
    settings.EndFlag = 1;
    writeFile(out / "top.txt", "in the way");
    Fake().ExtractEntries(Q(out));
    const std::string dest = out.string() + "/";
    // The member's directory is part of the destination here, dest + "doc/", where the LZH
    // commands leave that to -x1.
    EXPECT_EQ(fake.commands(),
              (std::vector<std::string>{" -xv -o -j " + Arc() + " " + dest + "doc/ doc/a.txt",
                                        " -xv -o -j " + Arc() + " " + dest + " top.txt"}));
    // The fake writes nothing, so the operation itself must have created this directory before the
    // run.
    EXPECT_TRUE(fs::is_directory(out / "doc"));
    EXPECT_TRUE(prompts.overwriteQuestions.empty());
    // For ZIP neither the background nor the cursor mode is touched, and the stop button stays
    // disabled even with StopFlag set.
    EXPECT_TRUE(fake.modeCalls().empty());
    EXPECT_FALSE(prompts.extractProgress.pushes.front().StopEnabled);
    EXPECT_EQ(prompts.extractProgress.pushes.front().Caption, QStringLiteral("ZIPファイルの解凍"));
    EXPECT_TRUE(prompts.messages.empty());
    // Unset rather than true, unlike the end of an LZH extraction.
    EXPECT_EQ(window.states.back().erase, std::nullopt);
}

// The stored name a*.txt is also a pattern matching ab.txt. Passing it on after a yes would
// overwrite ab.txt, which was neither marked nor asked about, so the entry has to fail without a
// run.
TEST_F(ExtractTest, ANameWhoseWildcardsReachOtherMembersOverwritesNothing) {
    Open({{"a*.txt", "star"}, {"ab.txt", "archived"}});
    window.marked.clear();
    // Leaves ab.txt unmarked, which makes any change to it an unwanted side effect.
    window.Mark({QStringLiteral("a*.txt")});
    writeFile(out / "ab.txt", "mine");
    prompts.overwriteAnswers = {{operations::OverwriteYes, {}}};
    writeFile(out / "a*.txt", "in the way");
    const ExtractOutcome outcome = Real().ExtractEntries(Q(out));
    EXPECT_EQ(outcome.Runs, 0);
    EXPECT_EQ(readFile(out / "ab.txt"), "mine");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.startsWith(
        QStringLiteral("ファイル'a*.txt'を解凍できませんでした。\n")));
}

// Needs both the zip program and the ZIP module and is skipped if either is absent.
TEST_F(ExtractTest, ARealZipArchiveThroughTheModule) {
    KIRI_REQUIRE_PROGRAM("zip");
    if (!door.zipAvailable()) {
        GTEST_SKIP() << "the ZIP module is not built: " << door.zipModule().absentReason();
    }
    makeTree(temp / "zipsrc", {{"doc/a b.txt", "in doc"}, {"top.txt", "top"}});
    // zip runs inside zipsrc, so the stored names are relative: doc/a b.txt and top.txt.
    ASSERT_EQ(runProcess({"zip", "-q", "-r", (temp / "t.zip").string(), "doc", "top.txt"},
                         temp / "zipsrc")
                  .exitCode,
              0);
    window.kind = app::ArchiveKind::Zip;
    window.archivePath = Q(temp / "t.zip");
    const QString argument = operations::ArchiveCommandArgument(window);
    // The window's own Load refuses ZIP archives, so the listing is made through the door and the
    // entries are put in by hand.
    auto listed = contents::ParseListing(
        door.run(app::ArchiveKind::Zip, ("-lv " + argument).toStdString()), window.kind, argument);
    ASSERT_TRUE(listed.ok);
    window.entries = listed.listing.entries;
    window.MarkAll();
    settings.DirXFlag = 1;
    writeFile(out / "top.txt", "overwritten without a question");
    const ExtractOutcome outcome = Real().ExtractEntries(Q(out));
    EXPECT_EQ(outcome.Extracted, 2);
    EXPECT_EQ(readFile(out / "doc/a b.txt"), "in doc");
    EXPECT_EQ(readFile(out / "top.txt"), "top");
    EXPECT_TRUE(prompts.overwriteQuestions.empty());
    // EndFlag was not set, so two extracted files still give no completion message.
    EXPECT_TRUE(prompts.messages.empty());
}

} // namespace
} // namespace kiri::test
