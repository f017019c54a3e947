/*
 * Checks how PackOperation turns a file list or a directory into archiver commands, and how it
 * reports what came of them. The PackTest fixture holds the settings, window, prompts and modified
 * flag that the operation reads and changes, so a test sets these fields, calls PackFiles or
 * PackCommand and reads the results back from the same fields. Fake() sends the commands to a
 * recorder that plays back queued answers, for exact commands, counts and messages; Real() sends
 * them to the library, for what ends up on disk. Answers have to be queued before the call, in the
 * order of the runs.
 */
#include "operations/PackOperation.h"

#include "OperationsTestSupport.h"
#include "app/ArchiverLibraryImpl.h"
#include "support/QtTestEnvironment.h"

#include <QApplication>

namespace kiri::test {
namespace {

using operations::MessageAnswer;
using operations::MessageIcon;
using operations::PackOperation;
using operations::PackOutcome;

// The pointer exists so that the registration runs during static initialisation, before the tests
// start. GoogleTest owns the environment and deletes it, so nothing here may.
const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

// The operations are built afresh per call, so whatever carries over from one call to the next
// within a test lives in these fields.
class PackTest : public ::testing::Test {
protected:
    PackTest() {
        window.workDirectory = temp / "work";
        fs::create_directories(window.workDirectory);
    }
    PackOperation Real(app::MainWindowKind kind = app::MainWindowKind::ButtonPanel) {
        return PackOperation(door, settings, window, prompts, modified, kind);
    }
    PackOperation Fake(app::MainWindowKind kind = app::MainWindowKind::ButtonPanel) {
        return PackOperation(fake, settings, window, prompts, modified, kind);
    }
    // Writes the files under temp/files and returns their paths in the sorted order of the map's
    // keys, not the order written in the test: {"a", "gone", "c"} comes back as a, c, gone. Tests
    // that index the list or queue answers per file depend on this.
    QStringList Files(const std::map<std::string, std::string>& files) {
        makeTree(temp / "files", files);
        QStringList paths;
        for (const auto& [name, content] : files) {
            paths << Q(temp / "files" / name);
        }
        return paths;
    }
    // The archive as it stands in a command line, made by the same helper for any archive path, so
    // the expected commands do not fix its quoting themselves.
    std::string Arc() const { return operations::ArchiveCommandArgument(window).toStdString(); }
    // Reads the archive from disk again before listing. A test that asks whether the operation
    // itself refreshed the window has to call ListedPaths() directly, since this would hide a
    // missing refresh.
    QStringList Listed() {
        window.Load();
        return window.ListedPaths();
    }
    std::vector<int> Percents(const ProgressRecord& record) {
        std::vector<int> percents;
        for (const auto& push : record.pushes) {
            percents.push_back(push.Percent);
        }
        return percents;
    }

    // Declared before the other members and so destroyed after them: the directory is still there
    // while the window and the library go away.
    TempDir temp;
    app::Settings settings;
    ListedWindow window;
    ScriptedPrompts prompts;
    // Handed to the operation, which sets it once the archive was changed; it stays false when
    // nothing could be run.
    bool modified = false;
    app::ArchiverLibraryImpl door;
    app::RecordingArchiverLibrary fake;
};

// With FileXFlag 1 the button panel gives -x1 and the pull-down menu a bare -x; with 0 the button
// panel gives no switch. The name with a space shows that the file path is quoted as a whole,
// directory included.
TEST_F(PackTest, OneAddPerFileWithTheSwitchesOfTheWindowAndXOption) {
    window.archivePath = Q(temp / "doc.lzh");
    const QStringList files = Files({{"a.c", "a"}, {"my b.c", "b"}});
    struct Row {
        qint16 fileX;
        app::MainWindowKind kind;
        std::string switches;
    };
    const Row rows[] = {
        {1, app::MainWindowKind::ButtonPanel, "a -x1 "},
        {1, app::MainWindowKind::PullDownMenu, "a -x "},
        {0, app::MainWindowKind::ButtonPanel, "a "},
    };
    for (const Row& row : rows) {
        settings.FileXFlag = row.fileX;
        // Drops the calls of the previous row, since commands() is compared as a whole list.
        fake.clearCalls();
        Fake(row.kind).PackFiles(files, false, false);
        const std::string dir = (temp / "files").string();
        EXPECT_EQ(fake.commands(),
                  (std::vector<std::string>{row.switches + Arc() + " " + dir + "/a.c",
                                            row.switches + Arc() + " \"" + dir + "/my b.c\""}));
    }
    EXPECT_TRUE(fake.modeCalls().empty()); // no stop button
}

TEST_F(PackTest, CountsAndReasonsComeFromTheRunsRecordsNotItsText) {
    window.archivePath = Q(temp / "doc.lzh");
    // EndFlag asks for the closing message with the number of files packed. Failures are reported
    // without it, as the full disk test shows.
    settings.EndFlag = 1;
    using Kind = app::MemberOutcome::Kind;
    using app::RecordingArchiverLibrary;
    // A run whose text tells of a member its records do not hold, one whose
    // records alone tell of the member replaced, a failure whose reason only
    // the records give, and a run of text alone (a ZIP module bound the old
    // way answers so), read from its text.
    fake.queue(RecordingArchiverLibrary::Answer(0, "added     a\n"));
    // Empty text with one record: the replaced member has to count as packed although the text
    // says nothing.
    fake.queue(RecordingArchiverLibrary::Answer(0, "", {{Kind::Replaced, "b", "", ""}}));
    fake.queue(
        RecordingArchiverLibrary::Answer(1, "c: no such file\n",
                                         {{Kind::Failed, "c", "cannot read: Permission denied",
                                           "c: cannot read: Permission denied"}}));
    // Built without Answer(), so it carries no records at all, unlike the run for "a", whose
    // records are there but empty. That difference decides whether the text is read.
    fake.queue({0, "added     d\n"});
    const PackOutcome outcome =
        Fake().PackFiles(Files({{"a", "a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}}), false, false);
    EXPECT_EQ(fake.commands().size(), 4u);
    // The two are b, from its record, and d, from its text. The run for a succeeded but its
    // records name no member, so it counts neither as packed nor as failed.
    EXPECT_EQ(outcome.Packed, 2);
    EXPECT_EQ(outcome.Failed, 1);
    // The reason shown is the Japanese form of the record's "cannot read: Permission denied"; the
    // "no such file" of the run's text must not appear.
    EXPECT_EQ(prompts.messageTexts(),
              (QStringList{QStringLiteral("2個のファイルを圧縮しました。"),
                           QStringLiteral("ファイル'c'を圧縮できませんでした。\n"
                                          "c: 読み込めません（アクセスが拒否されました）")}));
}

TEST_F(PackTest, PercentagesAndTheProgressWindow) {
    window.archivePath = Q(temp / "doc.lzh");
    Fake().PackFiles(Files({{"a", "a"}}), false, false);
    // A single file shows 50 and then 100, so the bar does not jump straight to full.
    EXPECT_EQ(Percents(prompts.packProgress), (std::vector<int>{50, 100}));
    // The record adds up over calls. Resetting it keeps the earlier pushes, and the earlier close,
    // out of the checks on the three-file run.
    prompts.packProgress = {};
    settings.StopFlag = 1;
    Fake().PackFiles(Files({{"a", "a"}, {"b", "b"}, {"c", "c"}}), false, false);
    // Number of the file times 100 / 3, cut to whole numbers: 33, 66, 100. The second 100 is a
    // closing push that still names the last file.
    EXPECT_EQ(Percents(prompts.packProgress), (std::vector<int>{33, 66, 100, 100}));
    const auto& last = prompts.packProgress.pushes.back();
    EXPECT_EQ(last.Caption, QStringLiteral("Lzhファイルの圧縮"));
    EXPECT_EQ(last.ArchiveName, Q(temp / "doc.lzh"));
    EXPECT_EQ(last.CurrentFile, Q(temp / "files/c"));
    EXPECT_TRUE(last.StopEnabled);
    EXPECT_EQ(prompts.packProgress.closed, 1);
    // The modes are switched on before the runs and back afterwards, cursor first both times. The
    // recorder was not cleared in between, so the exact list also shows that the call before
    // StopFlag was set switched no mode.
    EXPECT_EQ(fake.modeCalls(),
              (std::vector<std::string>{"cursor 0", "background 1", "cursor 1", "background 0"}));
}

// No archive path is set, so the files go to newfile.lzh in the work directory, which has to be
// created by the packing itself.
TEST_F(PackTest, PackingIntoTheNewArchiveCreatesItListsItAndMarksItModified) {
    settings.EndFlag = 1;
    prompts.packChoice = operations::PackChoice{Files({{"a.txt", "a"}, {"日本 語.txt", "j"}}),
                                                Q(temp / "files"),
                                                true,
                                                false,
                                                false,
                                                false};
    // With PackFlag 1 the dialog is opened at DefPack. The directory chosen there is what ends up
    // in PackPath, so the two paths differ on purpose.
    settings.PackFlag = 1;
    settings.DefPack = QStringLiteral("/def/pack");
    Real().PackCommand();
    EXPECT_EQ(prompts.packRequests, QStringList{QStringLiteral("/def/pack")});
    EXPECT_EQ(settings.PackPath, Q(temp / "files"));
    EXPECT_EQ(settings.DateFlag, 1);
    EXPECT_TRUE(fs::exists(window.workDirectory / "newfile.lzh"));
    EXPECT_EQ(window.listings, 1);
    // Read without Load(), so the names come from the listing the operation made.
    EXPECT_EQ(window.ListedPaths(),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("日本 語.txt")}));
    EXPECT_TRUE(modified);
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("2個のファイルを圧縮しました。")});
    EXPECT_EQ(prompts.messages[0].title, QStringLiteral("ファイルの圧縮"));
}

// 中止 in the window that waits for another program's change of the
// archive ends the packing there: the rest are not tried, one wait each.
TEST_F(PackTest, GivingUpTheWaitForAnotherChangeEndsThePacking) {
    window.archivePath = Q(temp / "doc.lzh");
    settings.EndFlag = 1;
    using app::RecordingArchiverLibrary;
    fake.queue(RecordingArchiverLibrary::Answer(0, "added     a\n",
                                                {{app::MemberOutcome::Kind::Added, "a", "", ""}}));
    auto gaveUp = app::ArchiverRun::CouldNotRun((temp / "doc.lzh").string() +
                                                ": another change of this archive is in progress");
    // This flag, not the error text, is what tells giving up apart from an ordinary failure, after
    // which the next file would be tried.
    gaveUp.gaveUpWaiting = true;
    fake.queue(gaveUp);
    const PackOutcome outcome =
        Fake().PackFiles(Files({{"a", "a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}}), false, false);
    EXPECT_EQ(fake.commands().size(), 2u);
    EXPECT_EQ(outcome.Packed, 1);
    // b, whose wait was given up, plus c and d, which were not tried: 1 packed and 3 failed make
    // up the four files asked for.
    EXPECT_EQ(outcome.Failed, 3);
    ASSERT_EQ(prompts.messageTexts().size(), 2);
    // The failures share one message, with the reason of the run that gave up; the archive's path
    // is kept and the rest is put into Japanese.
    EXPECT_EQ(
        prompts.messageTexts()[1],
        QStringLiteral("3個のファイルを圧縮できませんでした。\n%1: この書庫は他の処理が変更中です")
            .arg(Q(temp / "doc.lzh")));
}

TEST_F(PackTest, StopAfterTheFirstOfThreeLeavesOneAndDoesNotList) {
    settings.StopFlag = 1;
    settings.EndFlag = 1;
    prompts.packChoice = operations::PackChoice{
        Files({{"a", "a"}, {"b", "b"}, {"c", "c"}}), Q(temp / "files"), false, false, false, false};
    // The recorder writes no archive, so the callback makes the file a real run would leave, then
    // presses stop while the first run is still going on.
    fake.onRun([&](const app::RecordingArchiverLibrary::Call&) {
        writeFile(window.workDirectory / "newfile.lzh", "as the library would");
        prompts.packProgress.stop = true;
    });
    Fake().PackCommand();
    // Stop takes effect between runs: a is finished, b and c are not started. The archive was
    // changed all the same, so modified is set, while the listing and the EndFlag message are left
    // out.
    EXPECT_EQ(fake.commands().size(), 1u);
    EXPECT_EQ(window.listings, 0);
    EXPECT_TRUE(modified);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(door.lhaSession().backgroundMode(), 0);
}

TEST_F(PackTest, AVanishedFileIsReportedAndTheOthersArePacked) {
    window.archivePath = Q(temp / "doc.lzh");
    settings.EndFlag = 1;
    const QStringList files = Files({{"a", "a"}, {"gone", "g"}, {"c", "c"}});
    // Removed after the paths were collected, so the operation gets a path that no longer exists.
    // It sorts last, behind a and c.
    fs::remove(temp / "files/gone");
    const PackOutcome outcome = Real().PackFiles(files, false, false);
    // A file that fails does not end the command: Finished stays true and the count message comes
    // first, the failure after it.
    EXPECT_TRUE(outcome.Finished);
    EXPECT_EQ(outcome.Packed, 2);
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("2個のファイルを圧縮しました。"));
    EXPECT_TRUE(prompts.messages[1].text.startsWith(
        QStringLiteral("ファイル'gone'を圧縮できませんでした。\n")));
    EXPECT_TRUE(prompts.messages[1].text.contains(QStringLiteral("ファイルがありません")))
        << prompts.messages[1].text.toStdString();
    EXPECT_EQ(prompts.messages[1].icon, MessageIcon::Stop);
}

// A run that succeeds without writing anything (the archive offered to
// itself) is not counted as a packed file.
TEST_F(PackTest, OnlyFilesTheLibraryWroteAreCounted) {
    window.archivePath = Q(temp / "doc.lzh");
    settings.EndFlag = 1;
    MakeArchive(temp / "doc.lzh", {{"old", "old"}}, temp / "made");
    const PackOutcome outcome =
        Real().PackFiles(QStringList{window.archivePath} + Files({{"a", "a"}}), false, false);
    EXPECT_EQ(outcome.Runs, 2);
    EXPECT_EQ(outcome.Packed, 1);
    EXPECT_EQ(outcome.Failed, 0);
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("1個のファイルを圧縮しました。")});
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("old"), QStringLiteral("a")}));
}

TEST_F(PackTest, TheDeleteOptionRemovesOnlyWhatWasPacked) {
    window.archivePath = Q(temp / "doc.lzh");
    QStringList files = Files({{"a", "a"}, {"sub/b", "b"}});
    files[1] = Q(temp / "files/sub"); // a directory without -r2: not packed
    // One answer per message. The second is the question about deleting, and Ok there lets the
    // deletion go ahead.
    prompts.messageAnswers = {MessageAnswer::Ok, MessageAnswer::Ok};
    Real().PackFiles(files, true, false);
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[1].text, QStringLiteral("圧縮したファイルを削除します。"));
    EXPECT_EQ(prompts.messages[1].icon, MessageIcon::Question);
    EXPECT_FALSE(fs::exists(temp / "files/a"));
    // Ok to the question covers packed files, so what lies in the skipped directory has to
    // survive.
    EXPECT_TRUE(fs::exists(temp / "files/sub/b"));
}

TEST_F(PackTest, AFullDiskLeavesTheArchiveAsItWas) {
    SmallVolume volume(temp / "small");
    KIRI_REQUIRE_MOUNT(volume);
    window.archivePath = Q(temp / "small/doc.lzh");
    const QStringList files = Files({{"first.txt", "first"}, {"big.bin", randomBytes(4 << 20, 3)}});
    // The sorted list is big.bin, first.txt; swapping it packs the small file first. The archive
    // then already holds a member when the 4 MiB of random bytes, which hardly compress, run out
    // of room.
    const PackOutcome outcome = Real().PackFiles({files[1], files[0]}, false, false);
    EXPECT_EQ(outcome.Packed, 1);
    EXPECT_EQ(outcome.Failed, 1);
    EXPECT_EQ(Listed(), QStringList{QStringLiteral("first.txt")});
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.startsWith(
        QStringLiteral("ファイル'big.bin'を圧縮できませんでした。\n")));
    // Exactly one entry, the archive: the failed run may not leave a temporary file behind on the
    // volume.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp / "small"), fs::directory_iterator()), 1);
}

// The runs of one pack command are flushed together at its end: then, and
// not before, every file is in the archive for any reader.
TEST_F(PackTest, EveryFileIsInTheArchiveWhenThePackCommandEnds) {
    window.archivePath = Q(temp / "doc.lzh");
    const PackOutcome outcome =
        Real().PackFiles(Files({{"a", "alpha"}, {"b", "bravo"}, {"c", "charlie"}}), false, false);
    EXPECT_EQ(outcome.Packed, 3);
    // Null means that no flush is still pending in the session once PackFiles has returned.
    EXPECT_EQ(door.lhaSession().deferred(), nullptr);
    // A separate session, so the archive is read from the file and not from anything the packing
    // session still holds.
    lha::Session reader;
    const lha::CommandResult test = lha::runCommand(reader, "t " + (temp / "doc.lzh").string(), {});
    EXPECT_NE(test.output.find("3 of 3 members tested OK"), std::string::npos) << test.output;

    // From here on the recorder is used: its runs succeed, but the flush at the end fails.
    fake.failDurability("cannot make the archive durable: Input/output error");
    settings.EndFlag = 1;
    for (const char* name : {"d", "e"}) {
        fake.queue(app::RecordingArchiverLibrary::Answer(
            0, std::string("added     ") + name + "\n",
            {{app::MemberOutcome::Kind::Added, name, "", ""}}));
    }
    const PackOutcome lost = Fake().PackFiles(Files({{"d", "d"}, {"e", "e"}}), false, false);
    using Type = app::RecordingArchiverLibrary::Call::Type;
    // One DeferDurability, two runs, one MakeDurable: the flush is put off before the first run
    // and made up for after the last.
    ASSERT_EQ(fake.calls().size(), 4u);
    EXPECT_EQ(fake.calls().front().type, Type::DeferDurability);
    EXPECT_EQ(fake.calls().back().type, Type::MakeDurable);
    // Both runs reported Added, yet without the flush neither file may count as packed. With none
    // packed, the count message is left out in spite of EndFlag, which leaves the failure message
    // alone.
    EXPECT_EQ(lost.Packed, 0);
    EXPECT_EQ(lost.Failed, 2);
    ASSERT_EQ(prompts.messageTexts().size(), 1);
    EXPECT_TRUE(prompts.messageTexts()[0].startsWith(QStringLiteral(
        "2個のファイルを圧縮できませんでした。\n書庫をディスクに書き終えられません（")))
        << prompts.messageTexts()[0].toStdString();
}

TEST_F(PackTest, AReadOnlyArchiveIsNotChanged) {
    window.archivePath = Q(temp / "doc.lzh");
    MakeArchive(temp / "doc.lzh", {{"old", "old"}}, temp / "made");
    fs::permissions(temp / "doc.lzh", fs::perms::owner_read | fs::perms::group_read);
    const std::string before = readFile(temp / "doc.lzh");
    const PackOutcome outcome = Real().PackFiles(Files({{"a", "a"}}), false, false);
    // The refusal comes before any file is packed, so the command counts as not finished and the
    // bytes must be the same as before.
    EXPECT_FALSE(outcome.Finished);
    EXPECT_EQ(readFile(temp / "doc.lzh"), before);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.startsWith(
        QStringLiteral("書庫ファイルが読み込み専用のため、圧縮できません。")));
}

// DirectoryModeCommand is static and needs no fixture. -r2 packs subdirectories and -r0 does not.
// With pathFlag the directory goes into the command, without it it becomes the working directory
// and the command ends after the archive. Here the button panel gives x and the pull-down menu x1,
// the reverse of packing single files.
TEST(PackDirectoryMode, CommandTableOfPathFlagRecursionAndWindow) {
    // Ends in a space, and the directory is added with a space of its own, hence the two spaces in
    // the expected commands with a path.
    const QString arc = QStringLiteral("/a/doc.lzh ");
    const QString dir = QStringLiteral("/src/dir");
    using Kind = app::MainWindowKind;
    struct Row {
        bool pathFlag, recursive;
        Kind kind;
        const char* command;
        const char* workingDirectory;
    };
    const Row rows[] = {
        {true, true, Kind::ButtonPanel, "u -r2x /a/doc.lzh  /src/dir", ""},
        {true, true, Kind::PullDownMenu, "u -r2x1 /a/doc.lzh  /src/dir", ""},
        {true, false, Kind::ButtonPanel, "u -r0x /a/doc.lzh  /src/dir/*.*", ""},
        {true, false, Kind::PullDownMenu, "u -r0x1 /a/doc.lzh  /src/dir/*.*", ""},
        {false, true, Kind::ButtonPanel, "u -r2x /a/doc.lzh ", "/src/dir"},
        {false, true, Kind::PullDownMenu, "u -r2x1 /a/doc.lzh ", "/src/dir"},
        {false, false, Kind::ButtonPanel, "u -r0x /a/doc.lzh ", "/src/dir"},
        {false, false, Kind::PullDownMenu, "u -r0x1 /a/doc.lzh ", "/src/dir"},
    };
    for (const Row& row : rows) {
        const auto command =
            PackOperation::DirectoryModeCommand(arc, dir, row.pathFlag, row.recursive, row.kind);
        EXPECT_EQ(command.command, QString::fromUtf8(row.command));
        EXPECT_EQ(command.workingDirectory, QString::fromUtf8(row.workingDirectory));
    }
    // The slash at the end is not doubled before *.*, and the space in the name puts the whole
    // pattern in quotes.
    EXPECT_EQ(PackOperation::DirectoryModeCommand(arc, QStringLiteral("/my dir/"), true, false,
                                                  Kind::ButtonPanel)
                  .command,
              QStringLiteral("u -r0x /a/doc.lzh  \"/my dir/*.*\""));
}

TEST_F(PackTest, DirectoryModeAsksAboutSubdirectoriesAndPacksRelativePaths) {
    window.archivePath = Q(temp / "doc.lzh");
    makeTree(temp / "tree", {{"top.txt", "t"}, {"sub/inner.txt", "i"}});
    settings.PackPath = Q(temp / "tree");
    // Without PathFlag the command runs inside PackPath, so members are stored relative to it, as
    // top.txt and sub/inner.txt.
    settings.PathFlag = 0;
    prompts.messageAnswers = {MessageAnswer::No};
    PackOutcome outcome = Real().PackFiles({}, false, true);
    EXPECT_TRUE(outcome.Finished);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].title, QStringLiteral("ﾌｧｲﾙの圧縮"));
    EXPECT_EQ(prompts.messages[0].buttons, operations::MessageButtons::YesNo);
    // No still packs the top directory and leaves out only what lies below it.
    EXPECT_EQ(Listed(), QStringList{QStringLiteral("top.txt")});
    ASSERT_EQ(prompts.wait.shown.size(), 1u);
    EXPECT_EQ(prompts.wait.shown[0].first, QStringLiteral("Lzhファイルの圧縮"));
    EXPECT_EQ(prompts.wait.shown[0].second,
              QStringLiteral("サブディレクトリを圧縮しています。\nしばらくお待ちください。"));
    EXPECT_EQ(prompts.wait.closed, 1);

    prompts.messageAnswers = {MessageAnswer::Yes};
    Real().PackFiles({}, false, true);
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("top.txt"), QStringLiteral("sub/inner.txt")}));

    // Without a subdirectory nothing is asked.
    makeTree(temp / "flat", {{"f.txt", "f"}});
    settings.PackPath = Q(temp / "flat");
    prompts.messages.clear();
    Real().PackFiles({}, false, true);
    EXPECT_TRUE(prompts.messages.empty());
    // Looks for one name, since the archive still holds the members of the two earlier passes.
    EXPECT_TRUE(Listed().contains(QStringLiteral("f.txt")));
}

TEST_F(PackTest, DirectoryModeWithAVanishedDirectory) {
    settings.PackPath = Q(temp / "gone");
    // Makes the run depend on entering the directory, which fails before a command is sent. The
    // wait window still has to be closed on that way out.
    settings.PathFlag = 0;
    const PackOutcome outcome = Fake().PackFiles({}, false, true);
    EXPECT_FALSE(outcome.Finished);
    EXPECT_TRUE(fake.commands().empty());
    EXPECT_EQ(prompts.messageTexts(),
              QStringList{QStringLiteral("ディレクトリを変更できません！")});
    EXPECT_EQ(prompts.messages[0].title, QStringLiteral("ｷﾘｺ"));
    EXPECT_EQ(prompts.wait.closed, 1);
    EXPECT_FALSE(modified);
}

} // namespace
} // namespace kiri::test
