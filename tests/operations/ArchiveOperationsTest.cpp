/*
 * Drives the pack, extract, delete and close operations together with the contents list, and
 * checks both the files on disk and what the user would be shown. In the fixture the commands
 * reach the list through a ContentsOperationWindow and work on real archives, while the list
 * reports totals, command states and errors to a recorder that the tests read back. Scripted
 * prompts take the place of the user, so an answer has to be set before the command that asks for
 * it. The last test uses a recording library and a simpler window instead, to show that leaving an
 * archive makes no library call.
 */
#include "operations/ArchiveOperations.h"

#include "OperationsTestSupport.h"
#include "app/ArchiverLibraryImpl.h"
#include "contents/ContentsList.h"
#include "operations/ContentsOperationWindow.h"
#include "support/QtTestEnvironment.h"

#include <QApplication>

namespace kiri::test {
namespace {

using operations::MessageAnswer;

const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

// The main window's side of the contents list, recorded.
class RecordingContentsWindow : public contents::ContentsWindow {
public:
    // Each text holds only the latest value sent, whereas errors below collects every error and
    // warning of the test.
    QString archiveTotals, markedTotals, caption;
    QStringList directoryItems;
    contents::CommandStates states;
    QStringList errors;

    void setArchiveTotals(const QString& text) override { archiveTotals = text; }
    void setMarkedTotals(const QString& text) override { markedTotals = text; }
    void setCommandStates(const contents::CommandStates& s) override {
        // An update may carry only some of the states, so empty fields are skipped and keep their
        // earlier value: sending just erase = false leaves pack as it was. A state that was never
        // sent stays empty and does not compare equal to false, so the expectations also prove
        // that it was sent.
        for (auto [field, value] : {std::pair{&states.unpack, s.unpack},
                                    {&states.pack, s.pack},
                                    {&states.erase, s.erase},
                                    {&states.view, s.view},
                                    {&states.selectAll, s.selectAll},
                                    {&states.sort, s.sort}}) {
            if (value) {
                *field = value;
            }
        }
    }
    void setCaption(const QString& text) override { caption = text; }
    void setDirectoryItems(const QStringList& items) override { directoryItems = items; }
    void selectDirectoryItem(int) override {}
    void setListExtent(const QString&) override {}
    void focusList() override {}
    void setBusy(bool) override {}
    void showError(const QString& text, const QString&, bool) override { errors << text; }
    void showWarning(const QString& text, const QString&) override { errors << text; }
    // Answers as if no archive had been chosen.
    std::optional<contents::ArchiveChoice> chooseArchive(const QString&, bool) override {
        return std::nullopt;
    }
    void startInstance(const QString&) override {}
    bool pendingChangesAllowClosing() override { return true; }
};

class ArchiveOperationsTest : public ::testing::Test {
protected:
    ArchiveOperationsTest() { settings.FontFlag = 1; }

    // The order of these members matters: the list is built from the library, settings and
    // recorder above it, the window from the list, and operations from them all. Destruction runs
    // the other way round.
    TempDir temp;
    app::Settings settings;
    app::ArchiverLibraryImpl door;
    RecordingContentsWindow shown;
    contents::ContentsList list{door, settings, shown, temp / "work"};
    bool escapeCloses = true;
    // Empty until the window's callback is called, which lets a test tell "never called" from
    // "called with false".
    std::optional<bool> openAndEnd;
    operations::ContentsOperationWindow window{list, shown, [this](bool on) { openAndEnd = on; },
                                               [this](bool on) { escapeCloses = on; }};
    ScriptedPrompts prompts;
    operations::ArchiveOperations operations{door, settings, window, prompts};
};

TEST_F(ArchiveOperationsTest, PackIntoTheNewArchiveThenCloseWithoutSaving) {
    fs::create_directories(temp / "work");
    makeTree(temp / "files", {{"a.txt", "a"}, {"b.txt", "b"}});
    prompts.packChoice = operations::PackChoice{{Q(temp / "files/a.txt"), Q(temp / "files/b.txt")},
                                                Q(temp / "files"),
                                                false,
                                                false,
                                                false,
                                                false};
    operations.PackCommand();
    EXPECT_EQ(list.model().rowCount(), 2);
    EXPECT_TRUE(operations.ArchiveModified());
    // Two files of one byte each make the 2 bytes shown.
    EXPECT_EQ(shown.archiveTotals, QStringLiteral("2 file(s), 2 bytes "));

    // Cancel must refuse the close and leave both entries listed. No then allows it and throws the
    // unsaved archive away, which leaves an empty list where packing is possible and unpacking is
    // not.
    prompts.messageAnswers = {MessageAnswer::Cancel};
    EXPECT_FALSE(operations.PendingChangesAllowClosing());
    EXPECT_EQ(list.model().rowCount(), 2);
    prompts.messageAnswers = {MessageAnswer::No};
    EXPECT_TRUE(operations.PendingChangesAllowClosing());
    EXPECT_EQ(list.model().rowCount(), 0);
    EXPECT_EQ(shown.archiveTotals, QStringLiteral("0 file(s), 0 bytes "));
    EXPECT_EQ(shown.states.pack, true);
    EXPECT_EQ(shown.states.unpack, false);
    EXPECT_FALSE(operations.ArchiveModified());
}

TEST_F(ArchiveOperationsTest, ExtractThenDeleteTheWholeArchiveOfAnOpenedFile) {
    MakeArchive(temp / "doc.lzh", {{"a.txt", "a"}, {"b.txt", "b"}}, temp / "src");
    list.OpenCommandLineArchive(Q(temp / "doc.lzh"));
    ASSERT_EQ(list.model().rowCount(), 2);
    // The marks made here serve both commands: extraction is expected to leave them in place, so
    // the deletion below takes every entry.
    list.MarkAllEntries();
    settings.UnpackOpen = 0;
    settings.UnpackFlag = 0;
    settings.DefDir = Q(temp / "out");
    operations.ExtractCommand();
    EXPECT_EQ(readTree(temp / "out"),
              (std::map<std::string, std::string>{{"a.txt", "a"}, {"b.txt", "b"}}));
    // The flag starts out true, so this shows that Escape closes the window again once the
    // extraction is over, whether or not it was switched off meanwhile.
    EXPECT_TRUE(escapeCloses);
    EXPECT_EQ(openAndEnd, true);

    operations.DeleteCommand();
    // Deleting every entry removes the archive file itself instead of leaving an empty one. The
    // list then returns to the state of a new archive, with packing allowed and erasing not.
    EXPECT_FALSE(fs::exists(temp / "doc.lzh"));
    EXPECT_EQ(list.model().rowCount(), 0);
    EXPECT_TRUE(shown.directoryItems.isEmpty());
    EXPECT_EQ(shown.markedTotals, QStringLiteral("選択 0 file(s), 0 bytes"));
    EXPECT_EQ(shown.states.erase, false);
    EXPECT_EQ(shown.states.pack, true);
    EXPECT_TRUE(shown.errors.isEmpty());
}

} // namespace
} // namespace kiri::test

namespace kiri::test {
namespace {

TEST(ArchiveOperationsLeaving, TheViewedTableIsEmptiedWhateverTheArchive) {
    // A ZIP archive's table is not asked about; its names must still not
    // reach the next archive opened.
    TempDir temp;
    app::Settings settings;
    app::RecordingArchiverLibrary door;
    ListedWindow window;
    window.kind = app::ArchiveKind::Zip;
    window.archivePath = Q(temp / "d.zip");
    window.workDirectory = temp / "work";
    ScriptedPrompts prompts;
    operations::ArchiveOperations operations{door, settings, window, prompts};
    // The entry is added by hand, so no viewer or extracted file is needed to fill the table.
    operations.Viewed().Add(QStringLiteral("a.txt"), QStringLiteral("24-01-01 00:00:00"));
    EXPECT_TRUE(operations.PendingChangesAllowClosing());
    EXPECT_TRUE(operations.Viewed().IsEmpty());
    // No recorded call means that the table was emptied without the archive being read or updated.
    EXPECT_TRUE(door.calls().empty());
}

} // namespace
} // namespace kiri::test
