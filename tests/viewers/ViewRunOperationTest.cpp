/*
 * Drives ViewRunOperation through viewing and running archive members, with fakes for the viewers,
 * the program starter, the prompts and the desktop's application lookup. A test usually builds a
 * real archive, marks entries in the listed window and calls ViewEntry or RunEntry. It then checks
 * which fake was called, what was said and which entries were recorded as viewed. The real
 * archiver library extracts files; the recording one only notes commands, so tests that use it and
 * expect a copy write that copy themselves.
 */
#include "viewers/ViewRunOperation.h"

#include "../operations/OperationsTestSupport.h"
#include "RecordingViewers.h"
#include "app/ArchiverLibraryImpl.h"
#include "support/QtTestEnvironment.h"

namespace kiri::test {
namespace {

using operations::MessageIcon;
using viewers::ViewRunOperation;

const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

class ViewRunTest : public ::testing::Test {
protected:
    // ViewFlag 1 selects the built-in viewers; tests of the designated editor set it to 0. The
    // size of 300 × 200 differs from the 640 × 480 that RecordingViewers hands back, so a size
    // taken over at closing shows in the settings.
    ViewRunTest() {
        window.workDirectory = temp / "work";
        fs::create_directories(window.workDirectory);
        settings.ViewFlag = 1;
        settings.ViewW = 300;
        settings.ViewH = 200;
    }
    // Packs the files and loads the listing from the archive. Changes a test makes to the archive
    // afterwards are not in window.entries, which is how stale listings are set up.
    void Open(const std::map<std::string, std::string>& files) {
        MakeArchive(temp / "doc.lzh", files, temp / "src");
        window.archivePath = Q(temp / "doc.lzh");
        ASSERT_TRUE(window.Load());
    }
    // Makes a new operation for each call, while settings, window, viewed entries and fakes are
    // the fixture's own. What one operation changes is therefore seen by the next. The lambda
    // stands for the desktop: it notes each path asked about and answers with application.
    ViewRunOperation Operation(app::ArchiverLibrary& door) {
        return ViewRunOperation(door, settings, window, prompts, viewed, viewers, starter,
                                [this](const QString& path) -> std::optional<QStringList> {
                                    lookups << path;
                                    return application;
                                });
    }
    // Where the extracted copy of a member is expected: SRC/MAIN.C gives SRC/MAIN.C below the work
    // directory, not a bare MAIN.C.
    QString Work(const QString& relative) const {
        return Q(window.workDirectory) + u'/' + relative;
    }

    TempDir temp;
    app::Settings settings;
    ListedWindow window;
    ScriptedPrompts prompts;
    operations::ViewedEntries viewed;
    RecordingViewers viewers;
    RecordingStarter starter;
    // The program comes first and its arguments follow. No value means that no application is
    // known.
    std::optional<QStringList> application; // what the desktop would open with
    QStringList lookups;
    app::ArchiverLibraryImpl real;
};

TEST_F(ViewRunTest, ExtractionCommands) {
    Open({{"README.TXT", "r"}, {"SRC/MAIN.C", "m"}});
    const std::string work = window.workDirectory.string();
    const std::string archive = (temp / "doc.lzh").string();
    struct Case {
        app::ArchiveKind kind;
        QString archivePath;
        QString member;
        std::string command;
    };
    // The target is the work directory plus the member's own directory, so SRC/MAIN.C goes to SRC/
    // below it. The archive path newfile.lzh is relative and is completed with the work directory.
    // The Zip rows differ in the switches only.
    const Case cases[] = {
        {app::ArchiveKind::Lzh, Q(temp / "doc.lzh"), "README.TXT",
         "e -p -m1 " + archive + "  " + work + "/ README.TXT"},
        {app::ArchiveKind::Lzh, Q(temp / "doc.lzh"), "SRC/MAIN.C",
         "e -p -m1 " + archive + "  " + work + "/SRC/ SRC/MAIN.C"},
        {app::ArchiveKind::Lzh, "newfile.lzh", "README.TXT",
         "e -p -m1 " + work + "/newfile.lzh  " + work + "/ README.TXT"},
        {app::ArchiveKind::Zip, Q(temp / "d.zip"), "README.TXT",
         "-xv -o -j " + (temp / "d.zip").string() + "  " + work + "/ README.TXT"},
        {app::ArchiveKind::Zip, Q(temp / "d.zip"), "SRC/MAIN.C",
         "-xv -o -j " + (temp / "d.zip").string() + "  " + work + "/SRC/ SRC/MAIN.C"},
    };
    // Kept so that every round starts from the same listing. Kind and path change per case, but
    // the entries stay those of doc.lzh, and d.zip need not exist.
    const auto entries = window.entries;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        app::RecordingArchiverLibrary door;
        window.kind = c.kind;
        window.archivePath = c.archivePath;
        window.entries = entries;
        window.marked.clear();
        window.Mark({c.member});
        // The fake extracts nothing; the copy is put where the run would.
        fs::create_directories(window.workDirectory / "SRC");
        writeFile(window.workDirectory / c.member.toStdString(), "copy");
        const auto copy = Operation(door).ExtractForViewing();
        // Asserted rather than expected, because the next lines read the first call.
        ASSERT_EQ(door.calls().size(), 1u);
        EXPECT_EQ(door.calls()[0].kind, c.kind);
        EXPECT_EQ(door.calls()[0].command, c.command);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->ExtractedPath, Work(c.member));
    }
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(ViewRunTest, ViewingATopLevelTextRecordsItAndHandsTheSizeBack) {
    Open({{"README.TXT", "read me"}, {"B.TXT", "b"}, {"C.TXT", "c"}});
    window.MarkAll(); // only the topmost is viewed
    // Taken from the listing, so the test does not depend on the order in which the archive stores
    // its members.
    const QString first = window.entries[0].Path();
    Operation(real).ViewEntry();
    ASSERT_EQ(viewers.calls.size(), 1u);
    EXPECT_EQ(viewers.calls[0].kind, QStringLiteral("text"));
    EXPECT_EQ(viewers.calls[0].path, Work(first));
    EXPECT_EQ(viewers.calls[0].options.Width, 300);
    EXPECT_EQ(viewers.calls[0].options.Height, 200);
    EXPECT_EQ(viewers.calls[0].options.ArchivePath, Q(temp / "doc.lzh"));
    EXPECT_TRUE(viewers.calls[0].options.ReadOnlyReason.isEmpty());
    EXPECT_FALSE(viewers.calls[0].content.isEmpty());
    // The size from closedSize has replaced the 300 × 200 that the viewer was opened with.
    EXPECT_EQ(settings.ViewW, 640);
    EXPECT_EQ(settings.ViewH, 480);
    EXPECT_EQ(viewed.Slots(), (std::vector<operations::ViewedEntries::Slot>{
                                  {first, contents::EntryDateTime(window.entries[0])}}));
    // Viewed again: still one slot.
    Operation(real).ViewEntry();
    EXPECT_EQ(viewed.Slots().size(), 1u);
}

TEST_F(ViewRunTest, EntriesInDirectoriesAreExtractedUnderTheirPathAndRecorded) {
    // Three members share one file name and differ in content. Extracted without their directories
    // they would overwrite each other, and the checks on the file contents below would fail.
    Open({{"MAIN.C", "top"}, {"SRC/MAIN.C", "in src"}, {"LIB/MAIN.C", "in lib"}});
    for (const QString& member : {QStringLiteral("SRC/MAIN.C"), QStringLiteral("LIB/MAIN.C")}) {
        window.marked.clear();
        window.Mark({member});
        Operation(real).ViewEntry();
        ASSERT_FALSE(viewers.calls.empty());
        // Calls pile up over the rounds, so the last one belongs to this member.
        EXPECT_EQ(viewers.calls.back().path, Work(member));
    }
    EXPECT_EQ(readFile(window.workDirectory / "SRC/MAIN.C"), "in src");
    EXPECT_EQ(readFile(window.workDirectory / "LIB/MAIN.C"), "in lib");
    ASSERT_EQ(viewed.Slots().size(), 2u);
    EXPECT_EQ(viewed.Slots()[0].Name, QStringLiteral("SRC/MAIN.C"));
    EXPECT_EQ(viewed.Slots()[1].Name, QStringLiteral("LIB/MAIN.C"));
}

TEST_F(ViewRunTest, PicturesIconsAndSoundsGoToTheirViewersUnrecorded) {
    Open({{"photo.bmp", "B"},
          {"scan.2024.BMP", "B"},
          {"x.dib", "D"},
          {"a.ico", "I"},
          {"s.wav", "W"},
          {"MAKEFILE", "all:"}});
    // The extension counts in either case and from the last dot: scan.2024.BMP is a bitmap. A name
    // without an extension, such as MAKEFILE, goes to the text viewer.
    const std::map<QString, QString> expected{{"photo.bmp", "bitmap"}, {"scan.2024.BMP", "bitmap"},
                                              {"x.dib", "bitmap"},     {"a.ico", "icon"},
                                              {"s.wav", "sound"},      {"MAKEFILE", "text"}};
    for (const auto& [member, kind] : expected) {
        SCOPED_TRACE(member.toStdString());
        window.marked.clear();
        window.Mark({member});
        viewers.calls.clear();
        Operation(real).ViewEntry();
        ASSERT_EQ(viewers.calls.size(), 1u);
        EXPECT_EQ(viewers.calls[0].kind, kind);
        EXPECT_EQ(viewers.calls[0].path, Work(member));
        // Only these two viewers are given a name; for text and sound the recorded name stays
        // empty.
        if (kind == QStringLiteral("bitmap") || kind == QStringLiteral("icon")) {
            EXPECT_EQ(viewers.calls[0].name, member);
        }
    }
    EXPECT_EQ(viewed.Slots().size(), 1u); // MAKEFILE only
}

TEST_F(ViewRunTest, NothingMarkedDoesNothing) {
    Open({{"A.TXT", "a"}});
    // Records commands, so an extraction attempted without a marked entry would show up in its
    // calls.
    app::RecordingArchiverLibrary door;
    Operation(door).ViewEntry();
    Operation(door).RunEntry();
    EXPECT_TRUE(door.calls().empty());
    EXPECT_TRUE(viewers.calls.empty());
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(ViewRunTest, AMemberGoneSinceTheListingIsNotShownFromAStaleCopy) {
    Open({{"A.TXT", "a"}, {"B.TXT", "b"}});
    window.Mark({"A.TXT"});
    writeFile(window.workDirectory / "A.TXT", "stale");
    // Deletes the member after the listing was loaded, so the window still offers A.TXT while the
    // archive no longer holds it. The old copy in the work directory is then the only file of that
    // name to be found.
    Lha("d " + (temp / "doc.lzh").string() + " A.TXT");
    Operation(real).ViewEntry();
    EXPECT_TRUE(viewers.calls.empty());
    EXPECT_TRUE(viewed.IsEmpty());
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.startsWith(
        QStringLiteral("ファイル'A.TXT'を取り出せませんでした。\n")));
}

TEST_F(ViewRunTest, AFailedExtractionShowsTheReasonAndOpensNothing) {
    Open({{"A.TXT", "a"}});
    window.MarkAll();
    // A stale copy from before must not be shown as if it were the member.
    writeFile(window.workDirectory / "A.TXT", "stale");
    // Overwritten only after Open has loaded the listing: the entry stays marked and the failure
    // comes from the extraction.
    writeFile(temp / "doc.lzh", "this is no archive at all");
    Operation(real).ViewEntry();
    Operation(real).RunEntry();
    EXPECT_TRUE(viewers.calls.empty());
    EXPECT_TRUE(starter.calls.empty());
    EXPECT_TRUE(viewed.IsEmpty());
    // One message from ViewEntry and one from RunEntry.
    ASSERT_EQ(prompts.messages.size(), 2u);
    const auto& message = prompts.messages[0];
    EXPECT_TRUE(
        message.text.startsWith(QStringLiteral("ファイル'A.TXT'を取り出せませんでした。\n")))
        << message.text.toStdString();
    // Longer than the fixed first line, so a reason follows it.
    EXPECT_GT(message.text.size(),
              QStringLiteral("ファイル'A.TXT'を取り出せませんでした。\n").size());
    EXPECT_EQ(message.title, QStringLiteral("ｷﾘｺ"));
    EXPECT_EQ(message.icon, MessageIcon::Stop);
}

TEST_F(ViewRunTest, TheDesignatedEditorGetsTheFileAsOneMoreArgument) {
    Open({{"NOTE TXT.TXT", "n"}});
    window.MarkAll();
    settings.ViewFlag = 0;
    // The quotes keep the space inside the program path. The line splits into the program, --line
    // and 1, and the extracted path follows as a single argument although it contains a space
    // itself.
    settings.Editor = QStringLiteral("\"/opt/my editor/edit\" --line 1");
    Operation(real).ViewEntry();
    ASSERT_EQ(starter.calls.size(), 1u);
    EXPECT_EQ(starter.calls[0].program, QStringLiteral("/opt/my editor/edit"));
    EXPECT_EQ(starter.calls[0].arguments,
              (QStringList{"--line", "1", Work(QStringLiteral("NOTE TXT.TXT"))}));
    EXPECT_TRUE(viewers.calls.empty());
    // Viewing in the editor is recorded just as viewing in the built-in text viewer is.
    EXPECT_EQ(viewed.Slots().size(), 1u);
}

TEST_F(ViewRunTest, AnEditorThatCannotStartIsToldAndNothingRecorded) {
    Open({{"A.TXT", "a"}});
    window.MarkAll();
    settings.ViewFlag = 0;
    for (const QString& editor : {QStringLiteral("/no/such/editor"), QStringLiteral("\"\"")}) {
        SCOPED_TRACE(editor.toStdString());
        settings.Editor = editor;
        // Only the first editor is refused by this switch. For the quoted empty name succeeds
        // stays true, and RecordingStarter fails because the program is empty.
        starter.succeeds = editor != QStringLiteral("/no/such/editor");
        prompts.messages.clear();
        Operation(real).ViewEntry();
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text, QStringLiteral("指定エディタが起動できません！"));
        EXPECT_EQ(prompts.messages[0].title, QStringLiteral("ｷﾘｺ"));
        EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Stop);
    }
    EXPECT_TRUE(viewers.calls.empty());
    EXPECT_TRUE(viewed.IsEmpty());
}

TEST_F(ViewRunTest, RunStartsOnlyExecutableProgramsDirectly) {
    fs::create_directories(temp / "src");
    writeFile(temp / "src/PROG.EXE", "#!/bin/sh\n");
    // The mode is set before Open packs the directory, so that the archive can carry it to the
    // extracted copy. DATA.EXE gets no such bit, and that alone separates the two files, not their
    // extension.
    fs::permissions(temp / "src/PROG.EXE", fs::perms::owner_exec, fs::perm_options::add);
    Open({{"DATA.EXE", "not a program"}, {"PROG.EXE", "#!/bin/sh\n"}});
    fs::permissions(window.workDirectory, fs::perms::owner_all);

    window.Mark({"PROG.EXE"});
    Operation(real).RunEntry();
    ASSERT_EQ(starter.calls.size(), 1u);
    EXPECT_EQ(starter.calls[0].program, Work("PROG.EXE"));
    EXPECT_TRUE(starter.calls[0].arguments.isEmpty());
    EXPECT_EQ(starter.calls[0].workingDirectory, Q(window.workDirectory));
    // A program is started without asking the desktop for an application.
    EXPECT_TRUE(lookups.isEmpty());

    // A program that fails to start.
    starter.succeeds = false;
    Operation(real).RunEntry();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("プログラムの実行ができません"));
    EXPECT_EQ(prompts.messages[0].title, QStringLiteral("書庫内ファイルの実行"));
    // PROG.EXE was run twice, once started and once refused, and still has a single slot.
    EXPECT_EQ(viewed.Slots().size(), 1u);

    // An "EXE" that is not executable opens by its type.
    starter.succeeds = true;
    window.marked.clear();
    window.Mark({"DATA.EXE"});
    Operation(real).RunEntry();
    // The list holds this one path, so neither run of PROG.EXE led to a lookup.
    EXPECT_EQ(lookups, QStringList{Work("DATA.EXE")});
    // No application is set in this test, so after the lookup the file ends up in the text viewer.
    EXPECT_EQ(viewers.calls.size(), 1u);
}

TEST_F(ViewRunTest, RunOpensDocumentsWithTheirApplicationElseTheTextViewer) {
    Open({{"PAGE.HTM", "<p>"}});
    window.MarkAll();
    // The answer already contains the file's path. The test expects the arguments exactly as
    // given, with no path appended as it is for the editor.
    application = QStringList{"/usr/bin/browser", "--new-window", Work("PAGE.HTM")};
    Operation(real).RunEntry();
    ASSERT_EQ(starter.calls.size(), 1u);
    EXPECT_EQ(starter.calls[0].program, QStringLiteral("/usr/bin/browser"));
    EXPECT_EQ(starter.calls[0].arguments, (QStringList{"--new-window", Work("PAGE.HTM")}));
    EXPECT_TRUE(viewers.calls.empty());

    // No application, or one that does not start: the text viewer.
    for (const bool none : {true, false}) {
        viewers.calls.clear();
        application.reset();
        if (!none) {
            application = QStringList{QStringLiteral("/no/such")};
        }
        // Matters in the second round only, where /no/such is tried and refused; in the first
        // there is no application to start.
        starter.succeeds = false;
        Operation(real).RunEntry();
        ASSERT_EQ(viewers.calls.size(), 1u);
        EXPECT_EQ(viewers.calls[0].kind, QStringLiteral("text"));
    }
    // An application that does not start is passed over silently, unlike a program from the
    // archive, whose failure is told.
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(viewed.Slots().size(), 1u);
}

TEST_F(ViewRunTest, ZipEntriesAreReadOnlyAndNeverRecorded) {
    Open({{"A.TXT", "a"}});
    window.MarkAll();
    window.kind = app::ArchiveKind::Zip;
    window.archivePath = Q(temp / "d.zip");
    app::RecordingArchiverLibrary door;
    // The recording library extracts nothing, so the copy must already lie where the operation
    // looks for it.
    writeFile(window.workDirectory / "A.TXT", "a");
    Operation(door).ViewEntry();
    Operation(door).RunEntry();
    // RunEntry ends in the text viewer as well, since no application is set.
    ASSERT_EQ(viewers.calls.size(), 2u);
    EXPECT_FALSE(viewers.calls[0].options.ReadOnlyReason.isEmpty());
    EXPECT_TRUE(viewed.IsEmpty());
}

} // namespace
} // namespace kiri::test
