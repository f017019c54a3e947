// The contents list's decisions over a recording door and a scripted window:
// what a listing fills, marks and their totals, the directory filter, the
// open command and the sort choice.

#include "contents/ContentsList.h"

#include "app/CommandPath.h"
#include "app/OffApplicationThread.h"
#include "app/RecordingArchiverLibrary.h"
#include "app/Settings.h"
#include "contents/EntrySorter.h"
#include "contents/ListingPrefetch.h"
#include "lha/command/ListingWriter.h"
#include "support/Files.h"
#include "support/QtTestEnvironment.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <atomic>
#include <deque>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using kiri::app::ArchiveKind;
using kiri::app::ArchiverRun;
using kiri::app::RecordingArchiverLibrary;
using kiri::contents::ArchiveChoice;
using kiri::contents::CommandStates;
using kiri::contents::ContentsList;

namespace {

// The window side, as the contents list drives it.
// The wait for the start-up listing runs the application's event loop.
const auto* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

// Stands in for the main window. It keeps the latest text of each display, collects messages and
// started copies in lists, and answers the open dialog from a queue filled beforehand.
struct ScriptedWindow : kiri::contents::ContentsWindow {
    QString archiveTotals, markedTotals, caption, extentLine;
    QStringList directoryItems;
    // -1 while no directory item is selected.
    int selectedDirectory = -1;
    // The enabled state of unpack, pack, delete, view, mark all and sort.
    CommandStates states{false, true, false, false, false, false};
    std::vector<std::pair<QString, QString>> errors, warnings;
    // Answers for chooseArchive, used from the front. An empty queue, or an empty answer in it,
    // means the user cancelled.
    std::deque<std::optional<ArchiveChoice>> choices;
    QStringList startedInstances;
    // Goes up with each setBusy(true) and down with each setBusy(false), so 0 at the end shows
    // that the calls were paired.
    int busy = 0;

    void setArchiveTotals(const QString& text) override { archiveTotals = text; }
    void setMarkedTotals(const QString& text) override { markedTotals = text; }
    void setCommandStates(const CommandStates& s) override {
        // An update may leave fields empty, and those keep their previous state. The test below is
        // for presence, not for truth: a field holding false is stored and switches its command
        // off, while an empty field changes nothing. The pairs hold pointers into states, so
        // writing through them changes the member itself.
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
    void setDirectoryItems(const QStringList& items) override {
        directoryItems = items;
        // Refilling drops the selection, so a test sees an index here only if the list selected
        // one after filling the items.
        selectedDirectory = -1;
    }
    void selectDirectoryItem(int index) override { selectedDirectory = index; }
    void setListExtent(const QString& line) override { extentLine = line; }
    void focusList() override {}
    void setBusy(bool on) override { busy += on ? 1 : -1; }
    void showError(const QString& text, const QString& title, bool) override {
        errors.emplace_back(text, title);
    }
    void showWarning(const QString& text, const QString& title) override {
        warnings.emplace_back(text, title);
    }
    std::optional<ArchiveChoice> chooseArchive(const QString&, bool) override {
        if (choices.empty()) {
            return std::nullopt;
        }
        auto choice = choices.front();
        choices.pop_front();
        return choice;
    }
    void startInstance(const QString& path) override { startedInstances << path; }
    bool pendingChangesAllowClosing() override { return true; }
};

// The few member properties a test varies; lzhListing fills in the rest.
struct MemberDescription {
    std::string path;
    std::uint64_t size;
    std::int64_t mtime = 1714534496; // 2024-05-01 03:34:56 UTC
};

// The LZH library's own listing of such members, as the list command gives it.
std::string lzhListing(const QString& argument,
                       const std::vector<MemberDescription>& descriptions) {
    std::vector<kiri::lha::Member> members;
    for (const auto& description : descriptions) {
        kiri::lha::Member member;
        member.path = description.path;
        member.originalSize = description.size;
        // Half the original size, rounded down: 1000 gives 500 and 0 stays 0.
        member.compressedSize = description.size / 2;
        member.method = "-lh5-";
        member.mtime = description.mtime;
        // Octal mode of a regular file with rw-r--r--; every member gets it, the "src/" one
        // included.
        member.unixMode = 0100644;
        members.push_back(member);
    }
    return kiri::lha::ListingWriter().write(argument.toStdString(), members);
}

// Wires a ContentsList to the recording door, the scripted window and plain settings. A test
// scripts the door's answer to an exact command, queues a choice, opens the archive, and then
// reads the window, the model and the recorded commands.
class ContentsListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sort kind 4 leaves the members in listing order, and a nonzero font flag keeps a new
        // listing from marking all its lines, so the tests start from a plain state.
        settings.Sort1 = 4;
        settings.FontFlag = 1;
    }

    // Scripts the listing of `path` and lists it as the open archive.
    bool list(const QString& path, const std::vector<MemberDescription>& members,
              bool subDirs = false) {
        settings.SubDirFlag = subDirs ? 1 : 0;
        // The argument is the path, quoted where needed, followed by a blank. The command for
        // /t/a.lzh is therefore "l -x /t/a.lzh " with the blank at its end, and the door is
        // scripted under exactly that text.
        const QString argument = kiri::contents::CommandArgument(path);
        door.script("l -x " + argument.toStdString(), {0, lzhListing(argument, members)});
        // The chosen paths, the directory to remember, and the flag that goes into
        // settings.DateFlag.
        window.choices.push_back(ArchiveChoice{{path}, QStringLiteral("/tmp"), false});
        // The open command lists only files that exist.
        kiri::test::writeFile(path.toStdString(), "archive");
        contents.OpenArchive();
        // Looks at every error the window has collected so far, so a test that expects an earlier
        // error must clear the list before calling this again.
        return window.errors.empty();
    }

    // Adds to the marks already set. It goes through the selection model as a click in the view
    // would, so the recount has to follow from the selection's own change.
    void mark(std::initializer_list<int> rows) {
        for (int row : rows) {
            contents.selection().select(contents.model().index(row), QItemSelectionModel::Select);
        }
    }

    // Paths in the order of the shown rows, so comparisons check sorting as well as content.
    QStringList shownPaths() const {
        QStringList paths;
        for (const auto* entry : contents.model().entries()) {
            paths << entry->Path();
        }
        return paths;
    }

    kiri::test::TempDir temp;
    kiri::app::Settings settings;
    RecordingArchiverLibrary door;
    ScriptedWindow window;
    // Built from the door, the settings and the window, so it is declared after them. Its work
    // directory lies inside the temporary one.
    ContentsList contents{door, settings, window, temp.path() / "work"};
    // Five members, of which three are shown: "src/" is a directory and empty.dat has no bytes.
    // The shown sizes add up to 3500.
    const std::vector<MemberDescription> sample = {{"readme.txt", 1000},
                                                   {"src/main.c", 2000},
                                                   {"src/lib/util.c", 500},
                                                   {"src/", 0},
                                                   {"empty.dat", 0}};
};

TEST_F(ContentsListTest, ListingFillsListTotalsDirectoriesAndStates) {
    const QString path = QString::fromStdString((temp / "a.lzh").string());
    ASSERT_TRUE(list(path, sample));
    EXPECT_EQ(door.commands().back(), "l -x " + path.toStdString() + " ");
    // Zero-size and directory members are not shown; their directories are.
    EXPECT_EQ(shownPaths(), (QStringList{"readme.txt", "src/main.c", "src/lib/util.c"}));
    // 1000 + 2000 + 500; the two hidden members count neither as files nor as bytes.
    EXPECT_EQ(window.archiveTotals, "3 file(s), 3500 bytes ");
    EXPECT_EQ(window.markedTotals, "選択 0 file(s), 0 bytes");
    // Directory names are listed in upper case, after a first item that stands for members without
    // a directory.
    EXPECT_EQ(window.directoryItems, (QStringList{"[NoDirectory]", "SRC/", "SRC/LIB/"}));
    EXPECT_EQ(window.caption, " ｷﾘｺ 《" + path + "》");
    // With lines shown but none marked, unpack, delete and view are off, while pack, mark all and
    // sort are on.
    EXPECT_EQ(window.states, (CommandStates{false, true, false, false, true, true}));
    EXPECT_FALSE(window.extentLine.isEmpty());
    EXPECT_EQ(window.busy, 0);
    // The listing's local date and time of the member, as the library formats it.
    EXPECT_EQ(contents.EntryDateTime(0),
              QString::fromStdString(kiri::lha::ListingWriter::dateTimeText(1714534496)));
}

TEST_F(ContentsListTest, PathsWithBlanksQuotesAndJapaneseAreQuotedAndListed) {
    // Covers a blank, embedded quotes, a leading dash and non-ASCII text in the file name.
    for (const char* name : {"my archive.lzh", "say \"hi\".lzh", "-dash.lzh", "日本語の書庫.lzh"}) {
        const QString path = QString::fromStdString((temp / name).string());
        // list() reports success only when the window holds no errors at all, so each name starts
        // with an empty list.
        window.errors.clear();
        ASSERT_TRUE(list(path, sample)) << name;
        const std::string expected =
            "l -x " + kiri::contents::QuoteCommandPath(path).toStdString() + " ";
        EXPECT_EQ(door.commands().back(), expected);
        EXPECT_EQ(contents.model().rowCount(), 3) << name;
    }
    // The whole path is wrapped in quotes and each quote inside it is doubled.
    EXPECT_EQ(kiri::contents::QuoteCommandPath("/a/say \"hi\".lzh"), "\"/a/say \"\"hi\"\".lzh\"");
    // The reverse step: a blank inside quotes does not split, a doubled quote becomes one, and the
    // trailing blank adds no empty path.
    EXPECT_EQ(kiri::contents::SplitCommandPaths("\"/a/b c.lzh\" /d.lzh \"x\"\"y\" "),
              (QStringList{"/a/b c.lzh", "/d.lzh", "x\"y"}));
}

TEST_F(ContentsListTest, MarksRecountTotalsAndSwitchCommands) {
    ASSERT_TRUE(list(QString::fromStdString((temp / "a.lzh").string()), sample));
    mark({0, 1});
    // 1000 + 2000 from the first two rows.
    EXPECT_EQ(window.markedTotals, "選択 2 file(s), 3000 bytes");
    EXPECT_EQ(window.states, (CommandStates{true, true, true, true, true, true}));
    const auto marked = contents.MarkedEntries();
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_EQ(marked[0]->Path(), "readme.txt");

    // Cleared at the selection model, without a call to the list itself; totals and command states
    // still have to follow.
    contents.selection().clearSelection();
    EXPECT_EQ(window.markedTotals, "選択 0 file(s), 0 bytes");
    EXPECT_EQ(window.states, (CommandStates{false, true, false, false, true, true}));

    contents.MarkAllEntries();
    EXPECT_EQ(window.markedTotals, "選択 3 file(s), 3500 bytes");
    EXPECT_EQ(contents.MarkedEntries().size(), 3u);
    // Marking all again never toggles marks off.
    contents.MarkAllEntries();
    EXPECT_EQ(contents.MarkedCount(), 3);
}

TEST_F(ContentsListTest, ZipArchiveNeverEnablesDeleteOrPack) {
    const QString path = QString::fromStdString((temp / "b.zip").string());
    // Two members of 1234 and 200 bytes, matching the 1434 on the totals line.
    const std::string zipListing = " Length  Date      Time    Name\n"
                                   " ------  ----      ----    ----\n"
                                   "   1234  24-05-01  12:34   1200  Defl:N  1234ABCD ^doc/a.txt\n"
                                   "    200  24-05-02  08:00    100  Defl:N  1234ABCD ^b.txt\n"
                                   " ------                                   -------\n"
                                   "   1434                      2 files\n";
    // ZIP archives are listed with "-lv" where LZH ones use "l -x"; the path again ends in a
    // blank.
    door.script("-lv " + path.toStdString() + " ", {0, zipListing});
    kiri::test::writeFile(path.toStdString(), "zip");
    window.choices.push_back(ArchiveChoice{{path}, "/tmp", false});
    contents.OpenArchive();
    ASSERT_TRUE(window.errors.empty());
    EXPECT_EQ(contents.ArchiveKind(), ArchiveKind::Zip);
    // The state is optional, so the star reads the stored value and not merely whether one was
    // set.
    EXPECT_FALSE(*window.states.pack);
    contents.MarkAllEntries();
    EXPECT_TRUE(*window.states.unpack);
    // All lines are marked here, which would enable delete for an LZH archive; for ZIP only unpack
    // comes on.
    EXPECT_FALSE(*window.states.erase);
    EXPECT_FALSE(*window.states.pack);
}

TEST_F(ContentsListTest, DirectoryFilterShowsOnlyThatDirectory) {
    ASSERT_TRUE(list(QString::fromStdString((temp / "a.lzh").string()), sample, true));
    // Listing with per-directory display shows the first directory item.
    EXPECT_EQ(window.selectedDirectory, 0);
    // The first item stands for members without a directory, so both files under src/ drop out and
    // the totals shrink with the lines.
    EXPECT_EQ(shownPaths(), QStringList{"readme.txt"});
    EXPECT_EQ(window.archiveTotals, "1 file(s), 1000 bytes ");

    contents.ShowDirectoryEntries(1, "SRC/");
    // The item's upper-case name matches src/ regardless of case, and only that directory itself:
    // src/lib/util.c stays hidden.
    EXPECT_EQ(shownPaths(), QStringList{"src/main.c"});
    mark({0});
    // The directory already applied does not refill and keeps the marks.
    contents.ShowDirectoryEntries(1, "SRC/");
    EXPECT_EQ(contents.MarkedCount(), 1);

    // A directory without members is still applied as the filter and leaves an empty list.
    contents.ShowDirectoryEntries(5, "NOWHERE/");
    EXPECT_TRUE(shownPaths().isEmpty());
    EXPECT_EQ(window.archiveTotals, "0 file(s), 0 bytes ");
    // Index -1 means no item is selected; the call is ignored and the previous filter stays.
    contents.ShowDirectoryEntries(-1, QString());
    EXPECT_EQ(contents.DirectoryFilter(), "NOWHERE/");
}

TEST_F(ContentsListTest, FailedListingResetsToTheNewArchive) {
    // Lists a good archive first, so that the rows, totals and caption checked below have
    // something to be reset from.
    ASSERT_TRUE(list(QString::fromStdString((temp / "a.lzh").string()), sample));
    const QString bad = QString::fromStdString((temp / "bad.lzh").string());
    // The nonzero code makes the run a failure, and the text beside it is the library's reason.
    door.script("l -x " + bad.toStdString() + " ", {2, "bad.lzh: not an LZH archive\n"});
    kiri::test::writeFile(bad.toStdString(), "not an archive");
    window.choices.push_back(ArchiveChoice{{bad}, "/tmp", false});
    contents.OpenArchive();
    ASSERT_EQ(window.errors.size(), 1u);
    EXPECT_TRUE(window.errors[0].first.startsWith("LHAのファイルではありません"));
    // The library's reason, in Japanese.
    EXPECT_TRUE(window.errors[0].first.contains("bad.lzh")) << window.errors[0].first.toStdString();
    // The file name from the reason is kept, but its English wording must not reach the user.
    EXPECT_FALSE(window.errors[0].first.contains("not an LZH archive"));
    EXPECT_EQ(window.errors[0].second, "ファイルを開く");
    EXPECT_EQ(contents.ArchivePath(), "newfile.lzh");
    EXPECT_EQ(contents.model().rowCount(), 0);
    EXPECT_EQ(contents.EntryCount(), 0);
    EXPECT_EQ(window.archiveTotals, "0 file(s), 0 bytes ");
    EXPECT_EQ(window.caption, "ｷﾘｺ");
    // The same states the window starts with: only pack is on, since nothing is listed.
    EXPECT_EQ(window.states, (CommandStates{false, true, false, false, false, false}));
    // A listing that does not hold together fails the same way.
    door.script("l -x " + bad.toStdString() + " ", {0, "Listing of archive : garbage\n"});
    // The run itself succeeds with code 0 this time, so the error can only come from reading the
    // text.
    window.choices.push_back(ArchiveChoice{{bad}, "/tmp", false});
    contents.OpenArchive();
    // The message from the first failure is still in the list, so the second one makes two.
    EXPECT_EQ(window.errors.size(), 2u);
}

// A damaged archive lists what could be read, and says so when it opens.
TEST_F(ContentsListTest, DamagedArchiveListsWhatCouldBeReadWithAWarning) {
    // The door's answer carries damage notes next to a zero code and a readable listing, so the
    // archive opens normally and the notes become one warning.
    const std::string path = (temp / "cut.lzh").string();
    kiri::test::writeFile(path, "cut");
    door.script("l -x " + path + " ",
                {0,
                 lzhListing(QString::fromStdString(path) + " ", sample),
                 {"offset 4096: src/big.c: data run past the end of the file (truncated archive)",
                  "offset 5000: bad header CRC"}});
    window.choices.push_back(ArchiveChoice{{QString::fromStdString(path)}, "/tmp", false});
    contents.OpenArchive();
    EXPECT_TRUE(window.errors.empty());
    EXPECT_EQ(contents.ArchivePath().trimmed(), QString::fromStdString(path));
    EXPECT_GT(contents.model().rowCount(), 0);
    ASSERT_EQ(window.warnings.size(), 1u);
    const QString text = window.warnings[0].first;
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("書庫ファイル'%1'は壊れています").arg(QString::fromStdString(path))))
        << text.toStdString();
    // The damaged member's name is carried over into the message, while the English descriptions
    // around it are not.
    EXPECT_TRUE(text.contains("src/big.c"));
    EXPECT_FALSE(text.contains("truncated")) << text.toStdString();
    EXPECT_FALSE(text.contains("header CRC")) << text.toStdString();
    EXPECT_EQ(window.warnings[0].second, "ｷﾘｺ");
}

TEST_F(ContentsListTest, FontFlagZeroMarksEverythingAfterListing) {
    // Set before listing, because the flag takes effect when the list is filled.
    settings.FontFlag = 0;
    ASSERT_TRUE(list(QString::fromStdString((temp / "a.lzh").string()), sample));
    EXPECT_EQ(window.markedTotals, "選択 3 file(s), 3500 bytes");
    // Marks set by the listing itself must switch the commands just as marks made by hand do.
    EXPECT_TRUE(*window.states.erase);
}

TEST_F(ContentsListTest, OpenCommandOpensFirstAndStartsCopiesForTheRest) {
    const auto work = temp / "work";
    // Leftovers in the work directory: opening an archive removes the files lying directly in it
    // and leaves those in its subdirectories alone.
    kiri::test::writeFile(work / "viewed.txt", "x");
    kiri::test::writeFile(work / "sub" / "keep.txt", "y");
    const QString a = QString::fromStdString((temp / "a.lzh").string());
    // Neither created on disk nor scripted at the door, because this instance only passes the path
    // on to a new copy.
    const QString b = QString::fromStdString((temp / "b.zip").string());
    kiri::test::writeFile(a.toStdString(), "a");
    door.script("l -x " + a.toStdString() + " ", {0, lzhListing(a + " ", sample)});
    window.choices.push_back(ArchiveChoice{{a, b}, "/chosen/dir", true});
    contents.OpenArchive();
    EXPECT_EQ(contents.ArchivePath(), a);
    EXPECT_EQ(window.startedInstances, QStringList{b});
    // The directory comes from the choice and not from the archive's own path, which lies in the
    // temporary directory.
    EXPECT_EQ(settings.FilePath, "/chosen/dir");
    // The true in the choice, stored as 1.
    EXPECT_EQ(settings.DateFlag, 1);
    EXPECT_FALSE(std::filesystem::exists(work / "viewed.txt"));
    EXPECT_TRUE(std::filesystem::exists(work / "sub" / "keep.txt"));
}

TEST_F(ContentsListTest, OpenCommandEdgeCases) {
    // A name that does not exist is a new archive: nothing is listed.
    const QString fresh = QString::fromStdString((temp / "new.lzh").string());
    window.choices.push_back(ArchiveChoice{{fresh}, "/tmp", false});
    contents.OpenArchive();
    // The file was never written, so the list takes the name as it is and starts no run.
    EXPECT_TRUE(door.commands().empty());
    EXPECT_EQ(contents.ArchivePath(), fresh);
    EXPECT_EQ(window.caption, " ｷﾘｺ 《" + fresh + "》");
    EXPECT_TRUE(*window.states.selectAll);

    // A ZIP archive without the ZIP module is refused and changes nothing.
    door.setZipAvailable(false);
    // This file does not exist either, but the missing module is reported before the name could
    // count as a new archive. The upper-case extension still means ZIP, and the dot in "a.b" is
    // not mistaken for one.
    window.choices.push_back(ArchiveChoice{{"/x/a.b/c.ZIP"}, "/tmp", false});
    contents.OpenArchive();
    ASSERT_EQ(window.errors.size(), 1u);
    EXPECT_EQ(window.errors[0].first, "UnZip.DLLが組み込まれていません!");
    EXPECT_EQ(window.errors[0].second, "ｷﾘｺ");
    EXPECT_EQ(contents.ArchivePath(), fresh);

    // Cancel changes nothing.
    contents.OpenArchive();
    // The queue of choices is empty by now, which the window answers as a cancelled dialog.
    EXPECT_EQ(contents.ArchivePath(), fresh);
}

TEST_F(ContentsListTest, CommandLineArchive) {
    // A relative name is taken from the current directory.
    const QString absolute = QDir::current().absoluteFilePath("rel.lzh");
    // Scripted under the absolute path, although the list is given the relative one below. The
    // file is not created: unlike the open command, this route runs the listing for a name that
    // does not exist.
    door.script("l -x " + absolute.toStdString() + " ", {0, lzhListing(absolute + " ", sample)});
    contents.OpenCommandLineArchive("rel.lzh");
    EXPECT_EQ(door.commands().back(), "l -x " + absolute.toStdString() + " ");
    EXPECT_EQ(contents.ArchivePath(), absolute);
    EXPECT_EQ(window.caption, " ｷﾘｺ 《" + absolute + "》");
    EXPECT_EQ(window.states, (CommandStates{false, true, false, false, true, true}));

    // A ZIP archive without the ZIP module: the message, and nothing else changes.
    door.setZipAvailable(false);
    // Forgets the runs so far, so that an empty record below proves the refusal came before any
    // run.
    door.clearCalls();
    contents.OpenCommandLineArchive("/x/a.zip");
    ASSERT_EQ(window.errors.size(), 1u);
    EXPECT_EQ(window.errors[0].first, "UnZip.DLLが組み込まれていません!");
    EXPECT_TRUE(door.commands().empty());
    EXPECT_EQ(contents.ArchivePath(), absolute);
}

TEST_F(ContentsListTest, CommandLineArchiveTakesTheListingStartedAtStartUp) {
    using kiri::contents::ListingPrefetch;
    // The blank in the name makes the argument quoted, so the offered listing and the list must
    // quote it the same way to give one command.
    const QString path = QStringLiteral("/arc/early one.lzh");
    const QString argument = kiri::contents::CommandArgument(path);
    const std::string command = "l -x " + argument.toStdString();
    door.script(command, {0, lzhListing(argument, sample)});

    // Started for this archive: the list shows it without a run of its own.
    ListingPrefetch::Offer(std::make_unique<ListingPrefetch>(door, path, ArchiveKind::Lzh));
    contents.OpenCommandLineArchive(path);
    // The one recorded run belongs to the offered listing; a second entry would mean that the list
    // had run its own as well.
    EXPECT_EQ(door.commands(), (std::vector<std::string>{command}));
    EXPECT_EQ(shownPaths(), (QStringList{"readme.txt", "src/main.c", "src/lib/util.c"}));
    EXPECT_EQ(window.archiveTotals, ContentsList::ArchiveTotalsText(3, 3500));
    EXPECT_EQ(window.caption, ContentsList::CaptionFor(path));

    // Taken once: a second listing runs again.
    door.clearCalls();
    contents.OpenCommandLineArchive(path);
    EXPECT_EQ(door.commands(), (std::vector<std::string>{command}));

    // Started for another archive or kind: dropped, and the list runs its own.
    for (const auto& [offeredPath, kind] :
         {std::pair{QStringLiteral("/arc/other.lzh"), ArchiveKind::Lzh},
          std::pair{path, ArchiveKind::Zip}}) {
        // The first round differs in the path and the second only in the kind, so each alone is
        // enough to turn the offer down.
        door.clearCalls();
        ListingPrefetch::Offer(std::make_unique<ListingPrefetch>(door, offeredPath, kind));
        contents.OpenCommandLineArchive(path);
        // Both runs are recorded in order: the offered one for its own path and kind, then the
        // list's own.
        EXPECT_EQ(door.commands(),
                  (std::vector<std::string>{ContentsList::ListingCommand(
                                                kiri::contents::CommandArgument(offeredPath), kind),
                                            command}));
        // A rejected offer is gone for good: even a request with its own path and kind finds
        // nothing.
        EXPECT_EQ(ListingPrefetch::TakeOffered(offeredPath, kind), nullptr);
        EXPECT_EQ(shownPaths().size(), 3);
    }
}

// Holds the offered listing open while the list waits for it, then checks three things: timers
// still run, the listing is off the application's thread, and a key sent meanwhile never reaches
// its target.
TEST_F(ContentsListTest, WaitingForTheStartUpListingPaintsAndHoldsInput) {
    using kiri::contents::ListingPrefetch;
    const QString path = QStringLiteral("/arc/slow.lzh");
    const QString argument = kiri::contents::CommandArgument(path);
    // The listing's door holds its run until the test lets it go.
    RecordingArchiverLibrary slowDoor;
    slowDoor.script("l -x " + argument.toStdString(), {0, lzhListing(argument, sample)});
    // The run blocks on the shared future until the promise is fulfilled, so the test decides when
    // the listing ends.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> runOffApplicationThread{false};
    // Called on the thread that does the listing, hence the atomic flag for what it finds there.
    slowDoor.onRun([&](const auto&) {
        runOffApplicationThread = kiri::app::OffApplicationThread::Marked();
        released.wait();
    });
    // Counts key presses delivered to it; the comparison adds 1 for a key press and 0 for other
    // events.
    struct KeyCounter : QObject {
        int keys = 0;
        bool event(QEvent* event) override {
            keys += event->type() == QEvent::KeyPress;
            return QObject::event(event);
        }
    } target;
    // Both the timer and the watchdog may let the run go, and fulfilling a promise twice throws.
    // The exchange returns false to just one of them, and that one sets the value.
    std::atomic<bool> releasedOnce{false};
    const auto letGo = [&] {
        if (!releasedOnce.exchange(true)) {
            release.set_value();
        }
    };
    bool timerRan = false;
    // While the list waits: a timer fires and a key for a window arrives.
    QTimer::singleShot(0, [&] {
        timerRan = true;
        // Posted and not sent, so it goes through the event queue that the waiting list is
        // running; Qt takes ownership of the event.
        QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, {}));
        // The extra 20 ms leave the waiting loop time to deliver the key, if it were going to.
        QTimer::singleShot(20, letGo);
    });
    // Should the wait block the event loop, the run still ends.
    std::jthread watchdog([&](std::stop_token stop) {
        // Up to 500 steps of 10 ms, about 5 seconds, and shorter once the run is released or the
        // test ends. The thread is joined on destruction, before the promise and the flag it uses
        // go away.
        for (int i = 0; i < 500 && !stop.stop_requested() && !releasedOnce; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        letGo();
    });
    ListingPrefetch::Offer(std::make_unique<ListingPrefetch>(slowDoor, path, ArchiveKind::Lzh));
    contents.OpenCommandLineArchive(path);
    // The timer can only have fired from an event loop running inside the call above, since
    // nothing before it processes events.
    EXPECT_TRUE(timerRan);
    EXPECT_TRUE(runOffApplicationThread);
    EXPECT_EQ(shownPaths(), (QStringList{"readme.txt", "src/main.c", "src/lib/util.c"}));
    // Gives a key that was merely delayed one more chance to arrive; it has to be dropped, not
    // handed over after the wait.
    QCoreApplication::processEvents();
    EXPECT_EQ(target.keys, 0) << "input reached a window while the listing ran";
}

TEST_F(ContentsListTest, StartUpListingSortedAsTheSettingIsShownAsItIs) {
    using kiri::contents::ListingPrefetch;
    const QString path = QStringLiteral("/arc/sorted.lzh");
    const QString argument = kiri::contents::CommandArgument(path);
    door.script("l -x " + argument.toStdString(), {0, lzhListing(argument, sample)});
    // Whole lines: " README  .TXT" before "+MAIN    .C" before "+UTIL    .C".
    const QStringList byNameDescending = {"src/lib/util.c", "src/main.c", "readme.txt"};
    const QStringList byNameAscending = {"readme.txt", "src/main.c", "src/lib/util.c"};
    // Sorted ahead as the setting sorts, and as another setting does.
    for (const int sortedDirection : {kiri::contents::Descending, kiri::contents::Ascending}) {
        // Set anew in each round, because the sort command at the end of the loop changes the
        // stored direction to ascending.
        settings.Sort1 = kiri::contents::SortByName;
        settings.Sort2 = kiri::contents::Descending;
        // The listing is sorted ahead in its own direction. In the first round that equals the
        // setting and the order can be used as it is; in the second it is ascending against a
        // descending setting, so the list has to sort again.
        ListingPrefetch::Offer(std::make_unique<ListingPrefetch>(
            door, path, ArchiveKind::Lzh, kiri::contents::SortByName, sortedDirection));
        contents.OpenCommandLineArchive(path);
        EXPECT_EQ(shownPaths(), byNameDescending) << sortedDirection;
        // The sort command sorts afresh.
        contents.ApplySortChoice(kiri::contents::SortByName, kiri::contents::Ascending);
        // Lines sorted ahead must not be kept when the user picks another order.
        EXPECT_EQ(shownPaths(), byNameAscending) << sortedDirection;
    }
}

TEST_F(ContentsListTest, KindComesFromTheFileNamesOwnExtension) {
    // The archive-or-not rule a drop applies; the command line and the open
    // command take every name that is not a ZIP archive as an LZH one.
    struct Case {
        // The archive field is what ArchiveOfName gives, empty for a name that is no archive. The
        // kind field is what KindOfPath gives, which has an answer for every name and falls back
        // to LZH.
        const char* path;
        std::optional<ArchiveKind> archive;
        ArchiveKind kind;
    };
    // Only the part after the last dot of the file name counts, in any case. So "/a.zip/x.lzh" is
    // LZH despite its directory, "/a/zip" has no extension at all, and "/a/.lzh" counts although
    // nothing stands before the dot.
    const Case cases[] = {{"/a/b.zip", ArchiveKind::Zip, ArchiveKind::Zip},
                          {"/a/B.ZIP", ArchiveKind::Zip, ArchiveKind::Zip},
                          {"/a.b/x.lzh", ArchiveKind::Lzh, ArchiveKind::Lzh},
                          {"/a.zip/x.lzh", ArchiveKind::Lzh, ArchiveKind::Lzh},
                          {"/a/backup.2024.zip", ArchiveKind::Zip, ArchiveKind::Zip},
                          {"/a/backup.2024.LzH", ArchiveKind::Lzh, ArchiveKind::Lzh},
                          {"/home/u/.cache/x.zip", ArchiveKind::Zip, ArchiveKind::Zip},
                          {"/my.dir/a.lzh", ArchiveKind::Lzh, ArchiveKind::Lzh},
                          {"/a.lzh/readme.txt", std::nullopt, ArchiveKind::Lzh},
                          {"/a/zip", std::nullopt, ArchiveKind::Lzh},
                          {"/a/.lzh", ArchiveKind::Lzh, ArchiveKind::Lzh},
                          {"/a/x.lha", ArchiveKind::Lzh, ArchiveKind::Lzh}};
    for (const Case& c : cases) {
        EXPECT_EQ(ContentsList::ArchiveOfName(QString::fromUtf8(c.path)), c.archive) << c.path;
        EXPECT_EQ(ContentsList::KindOfPath(QString::fromUtf8(c.path)), c.kind) << c.path;
    }
}

TEST_F(ContentsListTest, SortChoiceRefillsOnlyWhenItChanged) {
    ASSERT_TRUE(list(QString::fromStdString((temp / "a.lzh").string()),
                     {{"b.txt", 10}, {"a.txt", 20}, {"c/a.txt", 30}}));
    // Sort kind 4 from SetUp, so the members stand as they were listed.
    EXPECT_EQ(shownPaths(), (QStringList{"b.txt", "a.txt", "c/a.txt"}));
    mark({0});
    // The same kind and direction as already set: no refill happens, and the mark on row 0
    // survives.
    contents.ApplySortChoice(4, 0);
    EXPECT_EQ(contents.MarkedCount(), 1);

    contents.ApplySortChoice(0, 0);
    // Kind 0 compares whole lines, and a line without a directory starts with a blank that sorts
    // before the "+" of one with a directory. That puts c/a.txt after b.txt, although its file
    // name begins with "a".
    EXPECT_EQ(shownPaths(), (QStringList{"a.txt", "b.txt", "c/a.txt"}));
    // The refill drops the mark, and the totals follow it down to zero.
    EXPECT_EQ(contents.MarkedCount(), 0);
    EXPECT_EQ(window.markedTotals, "選択 0 file(s), 0 bytes");
    contents.ApplySortChoice(0, 1);
    // Only the direction changed, which also counts as a new choice and turns the order round.
    EXPECT_EQ(shownPaths(), (QStringList{"c/a.txt", "b.txt", "a.txt"}));
    // The choice is written back to the settings, where the next listing finds it.
    EXPECT_EQ(settings.Sort1, 0);
    EXPECT_EQ(settings.Sort2, 1);

    // With per-directory display, the shown lines are re-sorted in place.
    settings.SubDirFlag = 1;
    // Narrows the list to members without a directory, so c/a.txt is gone before the sort changes.
    contents.ShowDirectoryEntries(0, "[NoDirectory]");
    contents.ApplySortChoice(0, 0);
    // Ascending again, and still only two lines: sorting keeps the directory filter and does not
    // bring c/a.txt back.
    EXPECT_EQ(shownPaths(), (QStringList{"a.txt", "b.txt"}));
}

} // namespace
