/*
 * Checks deleting the marked members of an archive. DeleteCommands packs the member names into
 * command lines, DeleteEntries runs them and lists the archive again to see what is gone, and
 * DeleteCommand asks the user first. The fixture shares one window, one set of settings and one
 * script of prompts between operations. Real() works on an actual archive through the library,
 * while Fake() records the commands, which shows what would be run or that nothing was.
 */
#include "operations/DeleteOperation.h"

#include "OperationsTestSupport.h"
#include "app/ArchiverLibraryImpl.h"
#include "app/CommandPath.h"
#include "support/QtTestEnvironment.h"

#include <QApplication>

namespace kiri::test {
namespace {

using operations::DeleteOperation;
using operations::DeleteOutcome;
using operations::MessageAnswer;
using operations::MessageIcon;

// The environment has to be registered before the tests start, which this initializer ensures by
// running before main. GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

// The two-digit number keeps the map's alphabetical order equal to the numeric one up to 100
// files, so index i in the listing is member i. Each file contains its own name.
std::map<std::string, std::string> Numbered(int count, const std::string& prefix = "") {
    std::map<std::string, std::string> files;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%sf%02d.txt", prefix.c_str(), i);
        files[name] = name;
    }
    return files;
}

class DeleteTest : public ::testing::Test {
protected:
    DeleteTest() {
        window.workDirectory = temp / "work";
        fs::create_directories(window.workDirectory);
    }
    // Builds the archive and loads it into the window, so marks by index or name are set after
    // this call. Without a path it uses doc.lzh, and a second call in the same test makes that
    // file anew.
    void Open(const std::map<std::string, std::string>& files, const fs::path& archive = {}) {
        const fs::path file = archive.empty() ? temp / "doc.lzh" : archive;
        MakeArchive(file, files, temp / "src");
        window.archivePath = Q(file);
        ASSERT_TRUE(window.Load());
    }
    // Each call makes a new operation, and what it leaves behind is read from the fixture's
    // members.
    DeleteOperation Real() { return DeleteOperation(door, settings, window, prompts, modified); }
    DeleteOperation Fake() { return DeleteOperation(fake, settings, window, prompts, modified); }

    TempDir temp;
    app::Settings settings;
    ListedWindow window;
    ScriptedPrompts prompts;
    // Starts as true so that a test can see the operation reset it.
    bool modified = true;
    app::ArchiverLibraryImpl door;
    app::RecordingArchiverLibrary fake;
};

TEST(DeleteCommands, ThreeBlanksBeforeTheFirstMemberAndBatchesOfTen) {
    // The archive argument brings one blank at its end and two more follow, which makes three. It
    // arrives quoted if it needs quotes, whereas member names such as "-a b" are quoted here.
    EXPECT_EQ(DeleteOperation::DeleteCommands(QStringLiteral("/x.lzh "),
                                              {QStringLiteral("A.TXT"), QStringLiteral("SRC/B.C")}),
              QStringList{QStringLiteral("d -p /x.lzh   A.TXT SRC/B.C")});
    QStringList ten;
    for (int i = 0; i < 10; ++i) {
        ten << QStringLiteral("m%1").arg(i);
    }
    EXPECT_EQ(DeleteOperation::DeleteCommands(QStringLiteral("/x.lzh "), ten).size(), 1);
    const QStringList twelve = ten + QStringList{QStringLiteral("m10"), QStringLiteral("m11")};
    EXPECT_EQ(DeleteOperation::DeleteCommands(QStringLiteral("/x.lzh "), twelve),
              (QStringList{QStringLiteral("d -p /x.lzh   m0 m1 m2 m3 m4 m5 m6 m7 m8 m9"),
                           QStringLiteral("d -p /x.lzh   m10 m11")}));
    EXPECT_EQ(
        DeleteOperation::DeleteCommands(QStringLiteral("\"/my x.lzh\" "), {QStringLiteral("-a b")}),
        QStringList{QStringLiteral("d -p \"/my x.lzh\"   \"-a b\"")});
}

TEST(DeleteCommands, ABatchThatWouldGrowTooLongRunsEarlyAndLosesNoMember) {
    QStringList members;
    // Ten members would fit one batch by count, but this line would be 10023 bytes long: 14 before
    // the first name, 10000 of names and 9 blanks between them.
    for (int i = 0; i < 10; ++i) {
        members << QString(1000, QChar(u'a' + i));
    }
    const QStringList commands =
        DeleteOperation::DeleteCommands(QStringLiteral("/x.lzh "), members);
    ASSERT_EQ(commands.size(), 2);
    QStringList named;
    for (const QString& command : commands) {
        EXPECT_LE(command.toUtf8().size(), DeleteOperation::MaxCommandBytes);
        // Drops "d", "-p" and the archive, so that only members are collected. Comparing them with
        // the input shows that none was lost or moved where the batch was split.
        named += contents::SplitCommandPaths(command).mid(3);
    }
    EXPECT_EQ(named, members);
    // A single member longer than the limit still gets its own run.
    EXPECT_EQ(
        DeleteOperation::DeleteCommands(QStringLiteral("/x.lzh "), {QString(9000, u'z')}).size(),
        1);
}

TEST_F(DeleteTest, TwelveOfTwentyInTwoRunsAndTheListingIsTheTruth) {
    Open(Numbered(20));
    for (int i = 0; i < 12; ++i) {
        window.marked.insert(i);
    }
    settings.EndFlag = 1;
    const DeleteOutcome outcome = Real().DeleteEntries();
    // Twelve members make a run of ten and a run of two. The archive is listed again once after
    // both, not after each run.
    EXPECT_EQ(outcome.Runs, 2);
    EXPECT_EQ(outcome.Deleted, 12);
    EXPECT_EQ(window.listings, 1);
    EXPECT_EQ(window.entries.size(), 8u);
    EXPECT_EQ(window.entries.front().Path(), QStringLiteral("f12.txt"));
    EXPECT_EQ(prompts.messageTexts(),
              QStringList{QStringLiteral("12個のファイルを削除しました。")});
    EXPECT_EQ(prompts.messages[0].title, QStringLiteral("ファイルの削除"));
}

TEST_F(DeleteTest, ConfirmationTextsAndCancel) {
    Open(Numbered(3));
    window.marked = {0};
    prompts.messageAnswers = {MessageAnswer::Cancel};
    Fake().DeleteCommand();
    EXPECT_TRUE(fake.commands().empty());
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("マークしたファイルを削除します"));
    EXPECT_EQ(prompts.messages[0].title, QStringLiteral("書庫ﾌｧｲﾙの削除"));
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Question);
    EXPECT_EQ(prompts.messages[0].buttons, operations::MessageButtons::OkCancel);
    // The one scripted answer was used by the cancelled call. This call goes on to the command,
    // with the marks still as they were.
    Fake().DeleteCommand();
    EXPECT_EQ(
        fake.commands(),
        std::vector<std::string>{
            ("d -p " + operations::ArchiveCommandArgument(window) + "  f00.txt").toStdString()});
}

TEST_F(DeleteTest, EveryEntryWithoutSubdirectoriesDeletesTheArchiveFile) {
    Open(Numbered(3));
    window.MarkAll();
    settings.EndFlag = 1;
    // The fake library changes no file, so the archive can disappear only because the operation
    // removes it itself.
    const DeleteOutcome outcome = Fake().DeleteEntries();
    EXPECT_TRUE(outcome.WholeArchive);
    EXPECT_TRUE(fake.commands().empty());
    EXPECT_FALSE(fs::exists(temp / "doc.lzh"));
    EXPECT_EQ(window.cleared, 1);
    // With the archive gone there is no change left to save, and of the commands checked below
    // just packing stays enabled.
    EXPECT_FALSE(modified);
    const auto& states = window.states.back();
    EXPECT_EQ(states.pack, true);
    EXPECT_EQ(states.unpack, false);
    EXPECT_EQ(states.erase, false);
    EXPECT_EQ(states.sort, false);
    EXPECT_EQ(window.archivePath, Q(temp / "doc.lzh")); // a later pack makes it again
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("3個のファイルを削除しました。")});
}

TEST_F(DeleteTest, EveryEntryInTwoDirectoriesIsDeletedByRunsWithoutAListingError) {
    Open({{"a/x.txt", "x"}, {"b/y.txt", "y"}});
    // The second directory is what sends this through delete runs, although every entry is marked
    // as in the test above.
    ASSERT_EQ(window.directories.size(), 2);
    window.MarkAll();
    const DeleteOutcome outcome = Real().DeleteEntries();
    EXPECT_EQ(outcome.Runs, 1);
    EXPECT_EQ(outcome.Deleted, 2);
    EXPECT_FALSE(fs::exists(temp / "doc.lzh")); // the library removed the emptied archive
    // Listing an archive that no longer exists would report an error. The window is therefore
    // cleared instead, and no message appears.
    EXPECT_EQ(window.listings, 0);
    EXPECT_EQ(window.cleared, 1);
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(DeleteTest, NamesWithBlanksQuotesDashesAndJapanese) {
    Open({{"my dir/a b.txt", "1"},
          {"-dash", "2"},
          {"\"q\".txt", "3"},
          {"日本/語.txt", "4"},
          {"keep.txt", "5"}});
    window.Mark({QStringLiteral("my dir/a b.txt"), QStringLiteral("-dash"),
                 QStringLiteral("\"q\".txt"), QStringLiteral("日本/語.txt")});
    // The names pass through the real library, so quoting that it reads differently would leave a
    // member behind or take keep.txt.
    const DeleteOutcome outcome = Real().DeleteEntries();
    EXPECT_EQ(outcome.Deleted, 4);
    EXPECT_EQ(window.ListedPaths(), QStringList{QStringLiteral("keep.txt")});
}

TEST_F(DeleteTest, AReadOnlyArchiveIsLeftAlone) {
    Open(Numbered(3));
    window.marked = {0};
    // This replaces all permission bits, leaving the owner read access and nothing more.
    fs::permissions(temp / "doc.lzh", fs::perms::owner_read);
    const std::string before = readFile(temp / "doc.lzh");
    Real().DeleteEntries();
    EXPECT_EQ(readFile(temp / "doc.lzh"), before);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Stop);
    EXPECT_TRUE(prompts.messages[0].text.startsWith(
        QStringLiteral("書庫ファイルが読み込み専用のため、削除できません。")));
    // Nor is it removed whole.
    window.MarkAll();
    // Removing a file needs write permission on its directory, not on the file, so the system
    // would allow this. The operation has to check the archive's own permission before removing it
    // whole.
    Real().DeleteEntries();
    EXPECT_TRUE(fs::exists(temp / "doc.lzh"));
}

TEST_F(DeleteTest, AnArchiveDeletedOrChangedMeanwhile) {
    Open(Numbered(4));
    window.marked = {0, 1};
    settings.EndFlag = 1;
    fs::remove(temp / "doc.lzh");
    DeleteOutcome outcome = Real().DeleteEntries();
    // No member counts as deleted when the archive cannot be listed afterwards, even though none
    // of them exists any more.
    EXPECT_EQ(outcome.Deleted, 0);
    EXPECT_FALSE(window.lastListingOk);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.startsWith(
        QStringLiteral("2個のファイルを削除できませんでした。\n")));

    // Another program took one marked member out already: the rest still goes.
    Open(Numbered(4));
    window.marked = {0, 1};
    // Runs behind the window's back, so f00.txt is still listed and marked when the deletion
    // starts.
    Lha("d " + (temp / "doc.lzh").string() + " f00.txt");
    prompts.messages.clear();
    outcome = Real().DeleteEntries();
    EXPECT_EQ(window.ListedPaths(),
              (QStringList{QStringLiteral("f02.txt"), QStringLiteral("f03.txt")}));
    // The count is of marked members missing from the new listing. It includes f00.txt, which was
    // gone before, along with f01.txt.
    EXPECT_EQ(outcome.Deleted, 2);
}

TEST_F(DeleteTest, ANameWhoseWildcardsReachOtherMembersIsNotDeleted) {
    Open({{"a*.txt", "star"}, {"ab.txt", "kept"}, {"a?c.txt", "question"}, {"x.txt", "x"}});
    // As a pattern "a*.txt" also matches ab.txt and a?c.txt, so passing it on would delete the
    // unmarked ab.txt. It is held back and reported, while "a?c.txt" matches itself alone and goes
    // through.
    window.Mark({QStringLiteral("a*.txt"), QStringLiteral("a?c.txt"), QStringLiteral("x.txt")});
    const DeleteOutcome outcome = Real().DeleteEntries();
    EXPECT_EQ(outcome.Deleted, 2); // a?c.txt matches nothing else; x.txt
    EXPECT_EQ(window.ListedPaths(),
              (QStringList{QStringLiteral("a*.txt"), QStringLiteral("ab.txt")}));
    ASSERT_EQ(prompts.messages.size(), 1u);
    // A single failure is reported by name, whereas the two failures in the test above are given
    // as a number.
    EXPECT_TRUE(prompts.messages[0].text.startsWith(
        QStringLiteral("ファイル'a*.txt'を削除できませんでした。\n")));
}

} // namespace
} // namespace kiri::test
