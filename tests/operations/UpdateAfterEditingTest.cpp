/*
 * Drives UpdateAfterEditing on archives built in a temporary directory, with scripted answers in
 * place of dialogs. The usual path is Open, ViewAll, Edit and then RepackEditedEntries, after
 * which Member extracts a file again to see what the archive really holds. The window, viewed
 * table, settings and modified flag belong to the fixture, so state carries over between the
 * objects that Real makes. The last tests turn to SaveNewArchive, which asks before a changed
 * newfile.lzh is given up.
 */
#include "operations/UpdateAfterEditing.h"

#include "OperationsTestSupport.h"
#include "app/ArchiverLibraryImpl.h"
#include "support/QtTestEnvironment.h"

#include <QApplication>
#include <chrono>

namespace kiri::test {
namespace {

using operations::MessageAnswer;
using operations::MessageIcon;
using operations::UpdateAfterEditing;
using operations::UpdateAnswer;

// Registered during static initialisation because googletest sets environments up at the start of
// the run, before the first test. googletest takes ownership of the object.
const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

class UpdateTest : public ::testing::Test {
protected:
    UpdateTest() {
        window.workDirectory = temp / "work";
        fs::create_directories(window.workDirectory);
    }
    // Builds the archive and loads it into the window. Only the work directory's own newfile.lzh
    // is entered by its bare name; another archive is entered by its path. A failed ASSERT here
    // leaves this helper only, not the test that called it.
    void Open(const std::map<std::string, std::string>& files, const fs::path& archive) {
        MakeArchive(archive, files, temp / "src");
        window.archivePath = archive == window.workDirectory / "newfile.lzh"
                                 ? QStringLiteral("newfile.lzh")
                                 : Q(archive);
        ASSERT_TRUE(window.Load());
    }
    // Views every entry: extracted into the work directory and recorded.
    void ViewAll() {
        for (const auto& entry : window.entries) {
            Lha("e " + operations::ArchiveCommandArgument(window).toStdString() + " " +
                window.workDirectory.string() + "/ " + entry.Path().toStdString());
            // The key is the entry's file name and the date is the one held in the archive, not
            // read from the extracted copy. The test with members in SRC and LIB records
            // entry.Path() instead.
            viewed.Add(contents::EntryFileName(entry), contents::EntryDateTime(entry));
        }
    }
    void Edit(const std::string& name, const std::string& content) {
        const fs::path path = window.workDirectory / name;
        writeFile(path, content);
        // An hour is added because the write alone could fall in the same second as the date
        // recorded for the entry, and the copy might then look unchanged.
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::hours(1));
    }
    std::string Member(const std::string& name) {
        const fs::path out = temp / "check";
        // Without this, a failed extraction could go unnoticed because a copy from an earlier call
        // would be read. With the directory gone, readFile throws if the member does not arrive.
        fs::remove_all(out);
        Lha("e " + operations::ArchiveCommandArgument(window).toStdString() + " " + out.string() +
            "/ " + name);
        return readFile(out / name);
    }
    // Makes a new object for each call, wired to the real archiver library. Whatever must outlast
    // one call, such as the viewed table, has to live in the fixture.
    UpdateAfterEditing Real() {
        return UpdateAfterEditing(door, settings, window, prompts, viewed, modified);
    }

    // Declared first, so it is constructed before the members that use paths below it and
    // destroyed after them.
    TempDir temp;
    app::Settings settings;
    ListedWindow window;
    ScriptedPrompts prompts;
    operations::ViewedEntries viewed;
    bool modified = false;
    app::ArchiverLibraryImpl door;
};

// The copies still match their recorded dates, so no question is put, yet the check empties the
// table all the same.
TEST_F(UpdateTest, UnchangedCopiesAreNotAsked) {
    Open({{"a.txt", "a"}, {"b.txt", "b"}}, temp / "doc.lzh");
    ViewAll();
    const auto outcome = Real().RepackEditedEntries();
    EXPECT_EQ(outcome.Asked, 0);
    EXPECT_TRUE(prompts.updateQuestions.empty());
    EXPECT_TRUE(viewed.IsEmpty());
}

TEST_F(UpdateTest, UpdateAllAtTheFirstRepacksThreeUnderOneWaitWindow) {
    Open({{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}}, temp / "doc.lzh");
    ViewAll();
    Edit("a.txt", "edited a");
    Edit("b.txt", "edited b");
    Edit("c.txt", "edited c");
    // One answer has to serve three files: All at a.txt also covers b.txt and c.txt, so just one
    // question is recorded below.
    prompts.updateAnswers = {UpdateAnswer::All};
    const auto outcome = Real().RepackEditedEntries();
    EXPECT_EQ(prompts.updateQuestions,
              (std::vector<QString>{QStringLiteral("ファイル'a.txt'が修正されています。")}));
    EXPECT_EQ(outcome.Repacked, 3);
    EXPECT_EQ(prompts.wait.opened, 1);
    EXPECT_EQ(prompts.wait.closed, 1);
    ASSERT_EQ(prompts.wait.shown.size(), 3u);
    // Index 2 is the third text shown. The single wait window changes its text for each file
    // rather than being opened again.
    EXPECT_EQ(
        prompts.wait.shown[2],
        std::make_pair(QStringLiteral("ｷﾘｺ"), QStringLiteral("ファイル'c.txt'を再圧縮しています。\n"
                                                             "しばらくお待ちください。")));
    EXPECT_EQ(Member("b.txt"), "edited b");
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(UpdateTest, NoThenYesRepacksOnlyTheSecondAndTheNextCheckAsksNothing) {
    Open({{"a.txt", "a"}, {"b.txt", "b"}}, temp / "doc.lzh");
    ViewAll();
    Edit("a.txt", "edited a");
    Edit("b.txt", "edited b");
    prompts.updateAnswers = {UpdateAnswer::No, UpdateAnswer::Yes};
    const auto outcome = Real().RepackEditedEntries();
    EXPECT_EQ(outcome.Asked, 2);
    // Asked counts questions and Runs counts repacks, so a No followed by a Yes gives 2 and 1.
    EXPECT_EQ(outcome.Runs, 1);
    EXPECT_EQ(Member("a.txt"), "a");
    EXPECT_EQ(Member("b.txt"), "edited b");
    EXPECT_EQ(prompts.wait.opened, 1);
    EXPECT_EQ(prompts.wait.closed, 1);
    // A No is final for that edit: a.txt is not offered again, although the archive still holds
    // the old content.
    EXPECT_EQ(Real().RepackEditedEntries().Asked, 0);
}

TEST_F(UpdateTest, CancelAtTheFirstRepacksNothingAndEmptiesTheTable) {
    Open({{"a.txt", "a"}, {"b.txt", "b"}}, temp / "doc.lzh");
    ViewAll();
    Edit("a.txt", "edited a");
    Edit("b.txt", "edited b");
    // Cancelling at a.txt settles b.txt too. No repack runs, so the wait window is not opened, and
    // the table is emptied as it is after a completed check.
    prompts.updateAnswers = {UpdateAnswer::Cancel};
    const auto outcome = Real().RepackEditedEntries();
    EXPECT_EQ(outcome.Runs, 0);
    EXPECT_EQ(prompts.wait.opened, 0);
    EXPECT_TRUE(viewed.IsEmpty());
    EXPECT_EQ(Member("a.txt"), "a");
}

TEST_F(UpdateTest, AZipArchiveKeepsTheTable) {
    window.kind = app::ArchiveKind::Zip;
    // The recorded date differs from that of the file written next, so the missing question cannot
    // be explained by an unchanged copy.
    viewed.Add(QStringLiteral("a.txt"), QStringLiteral("24-01-01 00:00:00"));
    writeFile(window.workDirectory / "a.txt", "edited");
    Real().RepackEditedEntries();
    EXPECT_TRUE(prompts.updateQuestions.empty());
    EXPECT_EQ(viewed.Slots().size(), 1u);
}

TEST_F(UpdateTest, AnEditedCopyOfTheNewArchiveGoesBackIntoIt) {
    Open({{"a.txt", "a"}}, window.workDirectory / "newfile.lzh");
    ViewAll();
    Edit("a.txt", "edited in the new archive");
    Real().RepackEditedEntries();
    EXPECT_EQ(Member("a.txt"), "edited in the new archive");
    // Repacking into newfile.lzh marks it as changed, and SaveNewArchive later goes by this same
    // flag when deciding whether to ask.
    EXPECT_TRUE(modified);
}

TEST_F(UpdateTest, AFailedRepackIsReported) {
    Open({{"a.txt", "a"}}, temp / "doc.lzh");
    ViewAll();
    Edit("a.txt", "edited");
    fs::remove(temp / "doc.lzh");
    // A directory cannot be opened for writing as a file even by root, whom permission bits would
    // not stop, so the repack fails whoever runs the test.
    fs::create_directory(temp / "doc.lzh"); // the archive's place taken by a directory
    Real().RepackEditedEntries();
    ASSERT_EQ(prompts.messages.size(), 1u);
    // Only the fixed first line is compared; the text after the line break is left open.
    EXPECT_TRUE(prompts.messages[0].text.startsWith(
        QStringLiteral("ファイル'a.txt'を再圧縮できませんでした。\n")));
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Stop);
}

TEST_F(UpdateTest, EditedEntriesInDirectoriesGoBackUnderTheirPaths) {
    // Three members of one name: each copy goes back to its own member.
    Open({{"MAIN.C", "top"}, {"SRC/MAIN.C", "src"}, {"LIB/MAIN.C", "lib"}}, temp / "doc.lzh");
    // The MAIN.C at the top is left out of the table, so it must still read "top" at the end.
    for (const auto& entry : window.entries) {
        if (entry.InDirectory()) {
            Lha("x " + operations::ArchiveCommandArgument(window).toStdString() + " " +
                window.workDirectory.string() + "/ " + entry.Path().toStdString());
            viewed.Add(entry.Path(), contents::EntryDateTime(entry));
        }
    }
    Edit("SRC/MAIN.C", "edited src");
    Edit("LIB/MAIN.C", "edited lib");
    // This pass goes to a recording library so that the exact commands can be checked. Each one
    // names the member by its path relative to the work directory, which is also the command's
    // working directory.
    app::RecordingArchiverLibrary recording;
    UpdateAfterEditing(recording, settings, window, prompts, viewed, modified)
        .RepackEditedEntries();
    ASSERT_EQ(recording.calls().size(), 2u);
    EXPECT_EQ(recording.calls()[0].command,
              "a -x " + Q(temp / "doc.lzh").toStdString() + "  LIB/MAIN.C");
    EXPECT_EQ(recording.calls()[0].workingDirectory, window.workDirectory);
    EXPECT_EQ(prompts.updateQuestions[1],
              QStringLiteral("ファイル'SRC/MAIN.C'が修正されています。"));

    // A check empties the table, so the entries are recorded again before the real library repacks
    // the same two edited copies.
    for (const auto& entry : window.entries) {
        if (entry.InDirectory()) {
            viewed.Add(entry.Path(), contents::EntryDateTime(entry));
        }
    }
    Real().RepackEditedEntries();
    const fs::path out = temp / "check";
    Lha("x " + operations::ArchiveCommandArgument(window).toStdString() + " " + out.string() + "/");
    EXPECT_EQ(readFile(out / "MAIN.C"), "top");
    EXPECT_EQ(readFile(out / "SRC/MAIN.C"), "edited src");
    EXPECT_EQ(readFile(out / "LIB/MAIN.C"), "edited lib");
    // Three entries after reloading show that each repack replaced its member instead of adding a
    // second one beside it.
    ASSERT_TRUE(window.Load());
    EXPECT_EQ(window.entries.size(), 3u);
}

// Steps through the answers on one fixture, each step starting from the state the last one left.
// Cancel and a dismissed save dialog return false and leave modified set; a finished save and a No
// return true and clear it.
TEST_F(UpdateTest, SaveNewArchiveAnswers) {
    writeFile(window.workDirectory / "newfile.lzh", "the new archive");
    // Not changed: nothing asked.
    EXPECT_TRUE(Real().SaveNewArchive());
    EXPECT_TRUE(prompts.messages.empty());

    modified = true;
    prompts.messageAnswers = {MessageAnswer::Cancel};
    EXPECT_FALSE(Real().SaveNewArchive());
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text,
              QStringLiteral("'newfile.lzh'は更新されています。保存しますか？"));
    EXPECT_EQ(prompts.messages[0].title, QStringLiteral("ｷﾘｺ"));
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(prompts.messages[0].buttons, operations::MessageButtons::YesNoCancel);

    // Yes, then the save dialog cancelled.
    prompts.messageAnswers = {MessageAnswer::Yes};
    // PackDir is the folder the save dialog is asked to start in. No saveChoice has been set yet,
    // which stands for the user dismissing the dialog.
    settings.PackDir = QStringLiteral("/start");
    EXPECT_FALSE(Real().SaveNewArchive());
    EXPECT_EQ(prompts.saveRequests, std::vector<QString>{QStringLiteral("/start")});
    EXPECT_TRUE(modified);
    EXPECT_EQ(window.cleared, 0);

    // Yes and a name: copied over what was there.
    writeFile(temp / "saved/kept.lzh", "older");
    prompts.messageAnswers = {MessageAnswer::Yes};
    // After the save, the folder given here is expected in PackDir and the true flag as a DateFlag
    // of 1.
    prompts.saveChoice =
        operations::SaveChoice{Q(temp / "saved/kept.lzh"), Q(temp / "saved"), true};
    EXPECT_TRUE(Real().SaveNewArchive());
    EXPECT_EQ(readFile(temp / "saved/kept.lzh"), "the new archive");
    EXPECT_EQ(settings.PackDir, Q(temp / "saved"));
    EXPECT_EQ(settings.DateFlag, 1);
    EXPECT_FALSE(modified);
    EXPECT_EQ(window.cleared, 1);
    // With no archive open any more, packing is offered and unpacking is not.
    EXPECT_EQ(window.states.back().pack, true);
    EXPECT_EQ(window.states.back().unpack, false);

    // No: back to no archive without saving; the declined copy is gone, so
    // the next pack starts afresh.
    EXPECT_FALSE(fs::exists(window.workDirectory / "newfile.lzh"));
    writeFile(window.workDirectory / "newfile.lzh", "declined");
    modified = true;
    prompts.messageAnswers = {MessageAnswer::No};
    EXPECT_TRUE(Real().SaveNewArchive());
    EXPECT_FALSE(modified);
    EXPECT_FALSE(fs::exists(window.workDirectory / "newfile.lzh"));
}

TEST_F(UpdateTest, ASaveThatCannotBeWrittenKeepsEverything) {
    SmallVolume volume(temp / "small", "1m");
    KIRI_REQUIRE_MOUNT(volume);
    // 2 << 20 is 2,097,152 bytes, twice the volume's size of 1m, so the copy must run out of space
    // partway.
    writeFile(window.workDirectory / "newfile.lzh", randomBytes(2 << 20, 5));
    writeFile(temp / "small/old.lzh", "old");
    modified = true;
    prompts.messageAnswers = {MessageAnswer::Yes};
    prompts.saveChoice =
        operations::SaveChoice{Q(temp / "small/old.lzh"), Q(temp / "small"), false};
    EXPECT_FALSE(Real().SaveNewArchive());
    EXPECT_TRUE(modified);
    // The older file has to survive, so a save must not truncate its target before the new content
    // is known to fit.
    EXPECT_EQ(readFile(temp / "small/old.lzh"), "old");
    // The first message is the question whether to save, the second the report of the failure.
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_TRUE(prompts.messages[1].text.startsWith(
        QStringLiteral("'") + Q(temp / "small/old.lzh") + QStringLiteral("'に保存できません。\n")));
    // The one entry is old.lzh itself, so the failed save has left no partial file on the volume.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp / "small"), fs::directory_iterator()), 1);
}

} // namespace
} // namespace kiri::test
