/*
 * Checks how program settings travel between KIRI.INI and the Settings record.
 * ChooseSettingsSource picks the way in: a missing file is first written with defaults, a file
 * without NewFlag=Yes is read in the old layout and set aside, and otherwise the current sections
 * are loaded. Saving goes back through the same ProfileFile, and tests then read the disk with a
 * fresh one. The main window kind matters throughout, since the button panel and the menu window
 * read, write and default different keys. Conversions, colour defaults and the viewer's options
 * are also tested on their own.
 */
#include "app/SettingsStore.h"

#include "support/Files.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace kiri::app;
using kiri::test::readFile;
using kiri::test::TempDir;
using kiri::test::writeFile;

namespace {

// Screen height, selection colour and the path of the program. They show up in the first-run file:
// height 480 is above 400 and gives the background 15793151, the colour becomes SelColor1 and
// SelColor2, and the path without its last part becomes InstDir.
const SettingsEnvironment kEnvironment{480, 16711680u, "/opt/Kiri/bin/kiri"};

// A settings path in a temporary directory of its own for each test. ini is built from dir, so dir
// has to be declared first. Nothing exists at the path until a test writes it, and the first-run
// cases depend on that.
struct Fixture {
    TempDir dir;
    std::filesystem::path ini = dir / "kiri" / "KIRI.INI";

    QString path() const { return QString::fromStdString(ini.string()); }
    void write(const std::string& text) const { writeFile(ini, text); }
    std::string text() const { return readFile(ini); }
};

// Compared as one text, so the order of sections and keys and the blank lines between them are
// checked along with the values. SubDirFlag is not part of it.
const char* const kFirstRunFile = "[Path]\n"
                                  "FilePath=\nDirPath=\nPackPath=\nDefFile=\nDefDir=\nDefPack=\n"
                                  "PackDir=\n"
                                  "\n[WindowSize]\n"
                                  "ViewH=300\nViewW=600\nMainT=300\nMainL=600\nMainH=394\n"
                                  "MainW=502\nButtonH=0\nButtonW=0\n"
                                  "\n[Flags]\n"
                                  "MainFlag=0\nFileFlag=0\nDirFlag=0\nPackFlag=0\nUnpackFlag=1\n"
                                  "MenuType=1\nTopFlag=0\nIconFlag=0\nEndFlag=1\nFontFlag=1\n"
                                  "DateFlag=1\nViewFlag=1\nPathFlag=0\nFileXFlag=0\nDirXFlag=0\n"
                                  "StopFlag=0\nmOption=0\nUnpackOpen=0\nOpenFlag=0\n"
                                  "\n[SortNumber]\nSort1=4\nSort2=0\n"
                                  "\n[Editor]\nEditor=\n"
                                  "\n[IniNew]\nNewFlag=Yes\n"
                                  "\n[Fonts]\nFontName1=Terminal\nFontName2=Terminal\n"
                                  "FontSize1=12\nFontSize2=12\n"
                                  "\n[Color]\nFontColor1=0\nFontColor2=0\nBackColor1=15793151\n"
                                  "BackColor2=15793151\nSelColor1=16711680\nSelColor2=16711680\n"
                                  "\n[KiriDir]\nInstDir=/opt/Kiri/bin\n";

} // namespace

TEST(SettingsStore, FirstRunWritesTheDefaultsAndLoadsThem) {
    Fixture f;
    ProfileFile file(f.path());
    Settings settings;
    ASSERT_TRUE(SettingsStore(file)
                    .ChooseSettingsSource(MainWindowKind::ButtonPanel, settings, kEnvironment)
                    .ok);
    EXPECT_EQ(f.text(), kFirstRunFile);
    EXPECT_EQ(settings.MenuType, 1);
    EXPECT_EQ(settings.UnpackFlag, 1);
    EXPECT_EQ(settings.ViewW, 600);
    EXPECT_EQ(settings.MainW, 502);
    EXPECT_EQ(settings.Sort1, 4);
    EXPECT_EQ(settings.FontName1, "Terminal");
    EXPECT_EQ(settings.BackColor1, 15793151u);
    EXPECT_EQ(settings.SelColor2, 16711680u);
    // The first-run file has no such key, so the record holds 0.
    EXPECT_EQ(settings.SubDirFlag, 0);

    // SubDirFlag appears with the first save, at the end of its section.
    ASSERT_TRUE(SettingsStore(file)
                    .SaveSettings(MainWindowKind::ButtonPanel, settings, "/opt/Kiri/bin")
                    .ok);
    const std::string saved = f.text();
    // The text searched for runs on into the next section's header. It matches only if SubDirFlag
    // is the last key of [Flags], above the blank line.
    EXPECT_NE(saved.find("OpenFlag=0\nSubDirFlag=0\n\n[SortNumber]"), std::string::npos) << saved;
}

TEST(SettingsStore, FirstRunWithAnUnwritableDirectoryStillHasTheDefaults) {
    Fixture f;
    writeFile(f.dir / "kiri", "a file where the directory belongs");
    ProfileFile file(f.path());
    Settings settings;
    // The failed write is reported in the result, yet the record must still be filled, so that the
    // program can go on with its defaults.
    const ProfileWriteResult result = SettingsStore(file).ChooseSettingsSource(
        MainWindowKind::ButtonPanel, settings, kEnvironment);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(settings.MenuType, 1);
    EXPECT_EQ(settings.ViewH, 300);
}

TEST(SettingsStore, OldLayoutIsReadSetAsideAndWrittenAnewAtTheNextSave) {
    // Two ways to be an old file: no flag at all, or one in the wrong case. Names in the file
    // match without case, but this value does not.
    for (const char* newFlag : {"", "[IniNew]\nNewFlag=yes\n"}) { // "yes" is not "Yes"
        Fixture f;
        f.write(std::string(newFlag) +
                "[WindowSize]\nMainT=120\n"
                "[KIRI.INI]\nFilePath=/Home/Old\nMainT=77\nMainW=333\nMenuType=0\nSort2=1\n"
                "ViewFlag=\n");
        ProfileFile file(f.path());
        SettingsStore store(file);
        Settings settings;
        ASSERT_TRUE(
            store.ChooseSettingsSource(MainWindowKind::ButtonPanel, settings, kEnvironment).ok);
        EXPECT_EQ(settings.FilePath, "/Home/Old");
        // [WindowSize] also has a MainT, 120, but the old layout is read from [KIRI.INI], so 77
        // must win.
        EXPECT_EQ(settings.MainT, 77);
        EXPECT_EQ(settings.MainW, 0); // the menu window's key: not read by the button panel
        // Sort1 is missing from the old section and gets its default 4, while ViewFlag below is
        // present but empty and becomes 0.
        EXPECT_EQ(settings.Sort1, 4);
        EXPECT_EQ(settings.Sort2, 1);
        EXPECT_EQ(settings.ViewFlag, 0);
        // Reading the old layout moves the file to KIRI.INI.old. Until the next save no KIRI.INI
        // exists, and the settings live in the record.
        EXPECT_FALSE(std::filesystem::exists(f.ini)) << newFlag;
        EXPECT_TRUE(std::filesystem::exists(f.ini.string() + ".old")); // nothing lost

        ASSERT_TRUE(store.SaveSettings(MainWindowKind::ButtonPanel, settings, "/opt").ok);
        ProfileFile again(f.path());
        EXPECT_EQ(again.GetString("IniNew", "NewFlag"), "Yes");
        EXPECT_EQ(again.GetString("Path", "FilePath"), "/Home/Old");
        // The save starts a new file in the current layout, so the old section must not be carried
        // over.
        EXPECT_FALSE(again.HasSection("KIRI.INI"));
    }
}

TEST(SettingsStore, MenuWindowReadsOldLayoutWheneverTheFlagIsMissing) {
    Fixture f;
    f.write("[KIRI.INI]\nMainW=333\nMainH=222\n");
    ProfileFile file(f.path());
    Settings settings;
    SettingsStore(file).ChooseSettingsSource(MainWindowKind::PullDownMenu, settings, kEnvironment);
    // The same two keys that the button panel passes over in the old layout are the ones this
    // window takes.
    EXPECT_EQ(settings.MainW, 333);
    EXPECT_EQ(settings.MainH, 222);
}

TEST(SettingsStore, MissingAndEmptyKeys) {
    Fixture f;
    f.write("[IniNew]\nNewFlag=Yes\n[Fonts]\nFontName1=\nFontSize2=\n[Flags]\nUnpackFlag=1\n");
    ProfileFile file(f.path());
    SettingsStore store(file);
    Settings settings;
    store.ChooseSettingsSource(MainWindowKind::ButtonPanel, settings, kEnvironment);
    EXPECT_EQ(settings.Sort1, 4);      // missing: read default
    EXPECT_EQ(settings.FontSize1, 12); // missing: read default
    EXPECT_EQ(settings.FontSize2, 0);  // present and empty: 0
    EXPECT_EQ(settings.FontName1, ""); // present and empty: not "Terminal"
    EXPECT_EQ(settings.FontName2, "Terminal");
    // Missing as well, but this key loads as 0, not as the 1 a first run writes.
    EXPECT_EQ(settings.MenuType, 0);
    EXPECT_EQ(settings.UnpackFlag, 1);
    // Program start reads MenuType with default 1, but the save writes the 0
    // the record holds, so the next start opens the menu window.
    EXPECT_EQ(SettingsStore::ReadStartMenuType(file), 1);
    ASSERT_TRUE(store.SaveSettings(MainWindowKind::ButtonPanel, settings, "/opt").ok);
    ProfileFile again(f.path());
    EXPECT_EQ(SettingsStore::ReadStartMenuType(again), 0);
    // The button panel's list uses FontName1 and the menu window's uses FontSize2. Both were
    // present and empty, so the save must write "" and 0 and not bring back "Terminal" and 12.
    EXPECT_EQ(SettingsStore::ReadListFontName(again, MainWindowKind::ButtonPanel), "");
    EXPECT_EQ(SettingsStore::ReadListFontSize(again, MainWindowKind::PullDownMenu), 0);
}

TEST(SettingsStore, ValueConversions) {
    // Blanks and one sign may lead, then digits count up to the first other character, so "1e3" is
    // 1 and text without digits is 0. The result is cut to 16 bits: 70000 - 65536 = 4464, and
    // -32769 + 65536 = 32767. A full-width digit is no digit here.
    const std::pair<const char*, qint16> numbers[] = {
        {"12", 12}, {"  -5", -5}, {"+7", 7},       {"12abc", 12},     {"abc", 0},      {"", 0},
        {"-", 0},   {"1e3", 1},   {"70000", 4464}, {"-32769", 32767}, {"\t 300", 300}, {"３", 0},
    };
    for (const auto& [text, value] : numbers) {
        EXPECT_EQ(SettingsStore::ReadNumber(text), value) << text;
    }
    EXPECT_EQ(SettingsStore::ReadColor("255"), 255u);
    EXPECT_EQ(SettingsStore::ReadColor("15793151"), 15793151u);
    // Colours are 32 bits without a sign, so -1 wraps round to 4294967295.
    EXPECT_EQ(SettingsStore::ReadColor("-1"), 4294967295u);
    EXPECT_EQ(SettingsStore::ReadColor("green"), 0u);

    // Texts: at most 259 characters, never half a character.
    const QString long300(300, u'x');
    EXPECT_EQ(SettingsStore::ReadText(long300).size(), 259);
    // The emoji takes two UTF-16 units, at positions 259 and 260. A plain cut at 259 would keep
    // its first half, so the whole character goes and 258 remain.
    const QString withPair = QString(258, u'a') + QStringLiteral("😀") + "tail";
    EXPECT_EQ(SettingsStore::ReadText(withPair), QString(258, u'a'));
    EXPECT_EQ(SettingsStore::ReadText("/Home/Mixed Case/Dir"), "/Home/Mixed Case/Dir");
}

TEST(SettingsStore, LongTextsAndGarbageInTheFile) {
    Fixture f;
    // 300 characters with the slash, of which loading keeps 259: the slash and 258 letters.
    const std::string longPath = "/" + std::string(299, 'p');
    f.write("[IniNew]\nNewFlag=Yes\n[Path]\nFilePath=" + longPath +
            "\n[WindowSize]\nMainL=left\nViewH=99999\n[Color]\nBackColor1=255\n");
    ProfileFile file(f.path());
    SettingsStore store(file);
    Settings settings;
    store.ChooseSettingsSource(MainWindowKind::ButtonPanel, settings, kEnvironment);
    EXPECT_EQ(settings.FilePath, QString::fromStdString(longPath.substr(0, 259)));
    EXPECT_EQ(settings.MainL, 0);
    // 99999 does not fit into 16 bits: 99999 - 131072 = -31073.
    EXPECT_EQ(settings.ViewH, -31073);
    EXPECT_EQ(settings.BackColor1, 255u);
    ASSERT_TRUE(store.SaveSettings(MainWindowKind::ButtonPanel, settings, "/opt").ok);
    ProfileFile again(f.path());
    EXPECT_EQ(again.GetString("Color", "BackColor1"), "255"); // pure red, as decimal text
    // "left" was loaded as 0, and the save writes that number over the text.
    EXPECT_EQ(again.GetString("WindowSize", "MainL"), "0");
}

TEST(SettingsStore, ColourDefaultsFollowTheScreenHeight) {
    // 400 and 401 are the two sides of the limit: up to 400 lines the background is 16777215,
    // above that 15793151.
    struct Case {
        int height;
        quint32 background;
    } cases[] = {{480, 15793151u}, {401, 15793151u}, {400, 16777215u}, {350, 16777215u}};
    for (const Case& c : cases) {
        Settings settings;
        // A colour that is already set must survive. BackColor1 is left at 0 and gets the default,
        // while this one stays 255.
        settings.BackColor2 = 255;
        SettingsStore::ApplyColourDefaults(MainWindowKind::ButtonPanel, settings,
                                           {c.height, 0x123456u, {}});
        EXPECT_EQ(settings.BackColor1, c.background) << c.height;
        EXPECT_EQ(settings.BackColor2, 255u);
        EXPECT_EQ(settings.SelColor1, 0u); // the button panel leaves the selection colour
    }
    // The menu window tests its own selection colour: a black SelColor1
    // leaves a SelColor2 chosen in setup alone.
    struct SelCase {
        // Each row gives the two colours before and after. SelColor2 is filled when it is 0,
        // whatever SelColor1 holds, and SelColor1 itself does not change: {5, 0} becomes {5,
        // 0x123456}, and {0, 7} stays as it is.
        quint32 sel1, sel2, sel1After, sel2After;
    } selCases[] = {{0, 7, 0, 7}, {5, 0, 5, 0x123456u}, {0, 0, 0, 0x123456u}, {5, 7, 5, 7}};
    for (const SelCase& c : selCases) {
        Settings menu;
        menu.SelColor1 = c.sel1;
        menu.SelColor2 = c.sel2;
        SettingsStore::ApplyColourDefaults(MainWindowKind::PullDownMenu, menu,
                                           {480, 0x123456u, {}});
        EXPECT_EQ(menu.SelColor1, c.sel1After) << c.sel1 << " " << c.sel2;
        EXPECT_EQ(menu.SelColor2, c.sel2After) << c.sel1 << " " << c.sel2;
    }
}

TEST(SettingsStore, MenuWindowKeepsTheButtonPanelsSize) {
    Fixture f;
    f.write("[IniNew]\nNewFlag=Yes\n[WindowSize]\nButtonW=640\nButtonH=480\n[Flags]\nmOption=2\n");
    ProfileFile file(f.path());
    SettingsStore store(file);
    Settings settings;
    // Differs from the 640 in the file, so a load that touched ButtonW would show. The menu window
    // neither reads nor writes the key: the record keeps 5 and the file keeps 640.
    settings.ButtonW = 5;
    store.LoadSettings(MainWindowKind::PullDownMenu, settings);
    EXPECT_EQ(settings.ButtonW, 5);
    EXPECT_EQ(settings.mOption, 2);
    settings.mOption = 1;
    ASSERT_TRUE(store.SaveSettings(MainWindowKind::PullDownMenu, settings, "/opt").ok);
    ProfileFile again(f.path());
    EXPECT_EQ(again.GetString("WindowSize", "ButtonW"), "640");
    EXPECT_EQ(again.GetString("Flags", "mOption"), "1");
}

TEST(SettingsStore, OnlyTheLastCopyWrites) {
    Fixture f;
    f.write("[IniNew]\nNewFlag=Yes\n[Path]\nFilePath=/a\n");
    ProfileFile file(f.path());
    SettingsStore store(file);
    Settings settings;
    store.LoadSettings(MainWindowKind::ButtonPanel, settings);
    settings.FilePath = "/b";
    // The last argument says that another copy is still running. The call then succeeds without
    // writing, and the file must stay the same to the byte.
    EXPECT_TRUE(store.SaveSettingsAtExit(MainWindowKind::ButtonPanel, settings, "/opt", true).ok);
    EXPECT_EQ(f.text(), "[IniNew]\nNewFlag=Yes\n[Path]\nFilePath=/a\n");
    // Keys other code wrote meanwhile survive the last copy's save.
    WriteProfileString(f.path(), "OpenDirList", "Dir1", "/history");
    EXPECT_TRUE(store.SaveSettingsAtExit(MainWindowKind::ButtonPanel, settings, "/opt", false).ok);
    ProfileFile again(f.path());
    EXPECT_EQ(again.GetString("Path", "FilePath"), "/b");
    EXPECT_EQ(again.GetString("OpenDirList", "Dir1"), "/history");
    EXPECT_EQ(again.GetString("KiriDir", "InstDir"), "/opt");
    EXPECT_EQ(SettingsStore::InstDir("/usr/Local/bin/kiri"), "/usr/Local/bin");
}

TEST(SettingsStore, ViewOptionDefaultsValuesAndTheOrderWritten) {
    Fixture f;
    ProfileFile file(f.path());
    // There is no file yet, so the reload leaves nothing to read and the defaults of ViewOption
    // must come out.
    file.Reload();
    EXPECT_EQ(SettingsStore::ReadViewOption(file), ViewOption{});

    f.write("[ViewOption]\nBackColor=\nTextColor=255\nFontName=IPAGothic\nFontSize=x\n"
            "TabSize=8\n");
    file.Reload();
    const ViewOption read = SettingsStore::ReadViewOption(file);
    // Present but empty gives white here, whereas FontSize=x below has no digits and gives 0.
    EXPECT_EQ(read.BackColor, 0xFFFFFFu);
    EXPECT_EQ(read.TextColor, 255u);
    EXPECT_EQ(read.FontName, QStringLiteral("IPAGothic"));
    EXPECT_EQ(read.FontSize, 0);
    EXPECT_EQ(read.TabSize, 8);

    // Keys already in a file keep their places when rewritten. Starting from an empty file makes
    // the order below that of WriteViewOption itself.
    f.write("");
    file.Reload();
    // The fields are given in the order of the struct, back colour first and tab size last, but
    // TabSize is written first and FontName last. Colours are stored as decimal text: 0xF0FBFF is
    // 15793151 and 0x800000 is 8388608. Nothing reaches the disk before Commit.
    SettingsStore::WriteViewOption(file, ViewOption{0xF0FBFF, 0x800000, "VL Gothic", 16, 2});
    ASSERT_TRUE(file.Commit().ok);
    EXPECT_EQ(f.text(), "[ViewOption]\nTabSize=2\nBackColor=15793151\nTextColor=8388608\n"
                        "FontSize=16\nFontName=VL Gothic\n");
}
