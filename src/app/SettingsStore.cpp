/*
 * Moves the program's settings between a Settings record and the lines of a ProfileFile. Reading
 * goes through tables that tie a key to a field, and the field's type picks the conversion;
 * writing goes through Writer, in the order of its calls. ChooseSettingsSource comes first at
 * start-up and picks between the current layout, first-run defaults and the older one-section
 * layout, while SaveSettings writes the current layout with the flag that selects it next time.
 * Reads and writes share file_, whose lines in memory count even before a commit. The static
 * readers fetch single values without filling a record.
 */
#include "app/SettingsStore.h"

#include <QFileInfo>
#include <cstdint>
#include <initializer_list>
#include <variant>

namespace kiri::app {

namespace {

using TextField = QString Settings::*;
using NumberField = qint16 Settings::*;
using ColorField = quint32 Settings::*;
using Field = std::variant<TextField, NumberField, ColorField>;

// One key of the file: where it lives and which field holds it.
struct Key {
    // Plain literals, turned into QString when the key is read.
    const char* section;
    const char* name;
    // The type of the member pointer decides how ReadKey converts the text: cut to length, 16-bit
    // number or 32-bit colour.
    Field field;
    const char* readDefault; // when the key is missing
};

// These names must match the section texts in kLoadKeys, or what the save functions write would
// not be found on the next load.
const QString kPath = QStringLiteral("Path");
const QString kWindowSize = QStringLiteral("WindowSize");
const QString kFlags = QStringLiteral("Flags");
const QString kSortNumber = QStringLiteral("SortNumber");
const QString kColor = QStringLiteral("Color");
const QString kEditor = QStringLiteral("Editor");
const QString kFonts = QStringLiteral("Fonts");
const QString kIniNew = QStringLiteral("IniNew");
const QString kKiriDir = QStringLiteral("KiriDir");

// Makes the key text and the member from one name, so a key cannot be tied to a field of another
// name. Renaming a field in Settings therefore renames its key in the file.
#define KIRI_KEY(section, name, def)                                                               \
    Key {                                                                                          \
        section, #name, &Settings::name, def                                                       \
    }

// LoadSettings reads these in this order.
const Key kLoadKeys[] = {
    KIRI_KEY("Path", FilePath, ""),
    KIRI_KEY("Path", DirPath, ""),
    KIRI_KEY("Path", PackPath, ""),
    KIRI_KEY("Path", DefFile, ""),
    KIRI_KEY("Path", DefDir, ""),
    KIRI_KEY("Path", DefPack, ""),
    KIRI_KEY("Path", PackDir, ""),
    KIRI_KEY("WindowSize", ViewH, "0"),
    KIRI_KEY("WindowSize", ViewW, "0"),
    KIRI_KEY("WindowSize", MainT, "0"),
    KIRI_KEY("WindowSize", MainL, "0"),
    KIRI_KEY("WindowSize", MainW, "0"),
    KIRI_KEY("WindowSize", MainH, "0"),
    KIRI_KEY("WindowSize", ButtonW, "0"),
    KIRI_KEY("WindowSize", ButtonH, "0"),
    KIRI_KEY("Flags", MainFlag, "0"),
    KIRI_KEY("Flags", FileFlag, "0"),
    KIRI_KEY("Flags", DirFlag, "0"),
    KIRI_KEY("Flags", PackFlag, "0"),
    KIRI_KEY("Flags", UnpackFlag, "0"),
    KIRI_KEY("Flags", MenuType, "0"),
    KIRI_KEY("Flags", TopFlag, "0"),
    KIRI_KEY("Flags", IconFlag, "0"),
    KIRI_KEY("Flags", EndFlag, "0"),
    KIRI_KEY("Flags", FontFlag, "0"),
    KIRI_KEY("Flags", DateFlag, "0"),
    KIRI_KEY("Flags", ViewFlag, "0"),
    KIRI_KEY("Flags", PathFlag, "0"),
    KIRI_KEY("Flags", FileXFlag, "0"),
    KIRI_KEY("Flags", DirXFlag, "0"),
    KIRI_KEY("Flags", StopFlag, "0"),
    KIRI_KEY("Flags", mOption, "0"),
    KIRI_KEY("Flags", UnpackOpen, "0"),
    KIRI_KEY("Flags", OpenFlag, "0"),
    KIRI_KEY("SortNumber", Sort1, "4"),
    KIRI_KEY("SortNumber", Sort2, "0"),
    KIRI_KEY("Color", BackColor1, "0"),
    KIRI_KEY("Color", BackColor2, "0"),
    KIRI_KEY("Color", SelColor1, "0"),
    KIRI_KEY("Color", SelColor2, "0"),
    KIRI_KEY("Editor", Editor, ""),
    KIRI_KEY("Fonts", FontName1, "Terminal"),
    KIRI_KEY("Fonts", FontName2, "Terminal"),
    KIRI_KEY("Fonts", FontSize1, "12"),
    KIRI_KEY("Fonts", FontSize2, "12"),
    KIRI_KEY("Color", FontColor1, "0"),
    KIRI_KEY("Color", FontColor2, "0"),
    KIRI_KEY("Flags", SubDirFlag, "0"),
};

// The older layout keeps every key in the one section "KIRI.INI".
const Key kOldLayoutKeys[] = {
    KIRI_KEY("KIRI.INI", FilePath, ""),  KIRI_KEY("KIRI.INI", DirPath, ""),
    KIRI_KEY("KIRI.INI", PackPath, ""),  KIRI_KEY("KIRI.INI", DefFile, ""),
    KIRI_KEY("KIRI.INI", DefDir, ""),    KIRI_KEY("KIRI.INI", DefPack, ""),
    KIRI_KEY("KIRI.INI", Editor, ""),    KIRI_KEY("KIRI.INI", ViewH, ""),
    KIRI_KEY("KIRI.INI", ViewW, ""),     KIRI_KEY("KIRI.INI", MainT, ""),
    KIRI_KEY("KIRI.INI", MainL, ""),     KIRI_KEY("KIRI.INI", MainW, ""),
    KIRI_KEY("KIRI.INI", MainH, ""),     KIRI_KEY("KIRI.INI", MainFlag, ""),
    KIRI_KEY("KIRI.INI", FileFlag, ""),  KIRI_KEY("KIRI.INI", DirFlag, ""),
    KIRI_KEY("KIRI.INI", PackFlag, ""),  KIRI_KEY("KIRI.INI", UnpackFlag, ""),
    KIRI_KEY("KIRI.INI", MenuType, ""),  KIRI_KEY("KIRI.INI", TopFlag, ""),
    KIRI_KEY("KIRI.INI", IconFlag, ""),  KIRI_KEY("KIRI.INI", EndFlag, ""),
    KIRI_KEY("KIRI.INI", FontFlag, ""),  KIRI_KEY("KIRI.INI", DateFlag, ""),
    KIRI_KEY("KIRI.INI", ViewFlag, ""),  KIRI_KEY("KIRI.INI", Sort1, "4"),
    KIRI_KEY("KIRI.INI", Sort2, "0"),    KIRI_KEY("KIRI.INI", PathFlag, ""),
    KIRI_KEY("KIRI.INI", FileXFlag, ""), KIRI_KEY("KIRI.INI", DirXFlag, ""),
    KIRI_KEY("KIRI.INI", StopFlag, ""),  KIRI_KEY("KIRI.INI", PackDir, ""),
};

#undef KIRI_KEY

// Equal variants hold the same pointer type and the same member, so fields of other types simply
// compare unequal.
bool IsButtonOnly(const Key& key) {
    return key.field == Field(&Settings::ButtonW) || key.field == Field(&Settings::ButtonH);
}

// In the older layout the button panel skips these two sizes and the menu window reads them; the
// current layout has both kinds read them.
bool IsMenuOnlyOldKey(const Key& key) {
    return key.field == Field(&Settings::MainW) || key.field == Field(&Settings::MainH);
}

void ReadKey(const ProfileFile& file, const Key& key, Settings& settings) {
    // The default applies to a missing key only. A key present with an empty value stays empty,
    // which makes a number or colour 0.
    const QString value =
        file.GetString(QString::fromLatin1(key.section), QString::fromLatin1(key.name),
                       QString::fromLatin1(key.readDefault));
    std::visit(
        [&](auto member) {
            using Member = decltype(member);
            // Must be decided at compile time: the lambda is built once for each pointer type, and
            // a QString could not be assigned to a number field.
            if constexpr (std::is_same_v<Member, TextField>) {
                settings.*member = SettingsStore::ReadText(value);
            } else if constexpr (std::is_same_v<Member, NumberField>) {
                settings.*member = SettingsStore::ReadNumber(value);
            } else {
                settings.*member = SettingsStore::ReadColor(value);
            }
        },
        key.field);
}

// Writes a run of keys of one section, each from the settings record.
class Writer {
public:
    // Keeps references, so the file and the record must outlive the writer. Values reach the
    // file's memory only; the caller commits. Since a new key goes to the end of its section, the
    // order of calls sets the order of keys in a fresh file.
    Writer(ProfileFile& file, const Settings& settings) : file_(file), settings_(settings) {}

    void Texts(const QString& section,
               std::initializer_list<std::pair<const char*, TextField>> keys) {
        for (const auto& [name, member] : keys) {
            file_.WriteString(section, QString::fromLatin1(name), settings_.*member);
        }
    }
    void Numbers(const QString& section,
                 std::initializer_list<std::pair<const char*, NumberField>> keys) {
        for (const auto& [name, member] : keys) {
            file_.WriteString(section, QString::fromLatin1(name),
                              QString::number(settings_.*member));
        }
    }
    void Colors(const QString& section,
                std::initializer_list<std::pair<const char*, ColorField>> keys) {
        for (const auto& [name, member] : keys) {
            // Written as an unsigned decimal number, the form ReadColor takes back: 0x00FFFFFF is
            // stored as 16777215.
            file_.WriteString(section, QString::fromLatin1(name),
                              QString::number(settings_.*member));
        }
    }
    // For keys that have no field in Settings, such as NewFlag and InstDir.
    void Value(const QString& section, const char* name, const QString& value) {
        file_.WriteString(section, QString::fromLatin1(name), value);
    }

private:
    ProfileFile& file_;
    const Settings& settings_;
};

// Pairs a key name with its member, as KIRI_KEY does for the tables, so writing and reading use
// the same spelling.
#define KIRI_FIELD(name)                                                                           \
    std::pair {                                                                                    \
#name, &Settings::name                                                                     \
    }

// C's atoi over the text, the result kept to the low bits as a 16- or
// 32-bit conversion would.
std::uint32_t Atoi32(const QString& value) {
    qsizetype i = 0;
    // Skips what C's isspace() accepts: the blank and the characters from tab to carriage return.
    while (i < value.size() && (value[i] == u' ' || (value[i] >= u'\t' && value[i] <= u'\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < value.size() && (value[i] == u'+' || value[i] == u'-')) {
        negative = value[i] == u'-';
        ++i;
    }
    // Unsigned, so that too many digits wrap around instead of overflowing a signed number.
    // Reading stops at the first character that is no digit: "12abc" gives 12, and text without
    // leading digits gives 0.
    std::uint32_t number = 0;
    for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i) {
        number = number * 10u + static_cast<std::uint32_t>(value[i].unicode() - u'0');
    }
    // Negation wraps as well: "-1" gives 0xFFFFFFFF, whose low 16 bits read as -1 in ReadNumber.
    return negative ? 0u - number : number;
}

} // namespace

QString SettingsStore::ReadText(const QString& value) {
    // Counted in UTF-16 units, so a character beyond U+FFFF takes two.
    constexpr qsizetype kMaxText = 259;
    if (value.size() <= kMaxText) {
        return value;
    }
    // Never keep half of a character beyond U+FFFF.
    const bool splitsPair = value[kMaxText - 1].isHighSurrogate();
    // If unit 258, the last one to be kept, opens a surrogate pair, its other half would be cut
    // off; the text then ends at 258 units.
    return value.left(splitsPair ? kMaxText - 1 : kMaxText);
}

qint16 SettingsStore::ReadNumber(const QString& value) {
    // Keeps the low 16 bits and reads them as signed: "70000" gives 4464 and "40000" gives -25536.
    // Out-of-range text is thus wrapped, not refused or clamped.
    return static_cast<qint16>(static_cast<std::uint16_t>(Atoi32(value) & 0xFFFFu));
}

quint32 SettingsStore::ReadColor(const QString& value) {
    return Atoi32(value);
}

quint32 SettingsStore::DefaultBackColor(int screenHeight) {
    // 15793151 is 0x00F0FBFF, that is red 255, green 251, blue 240, a light cream; 16777215 is
    // white. A height of exactly 400 still gets white.
    return screenHeight > 400 ? 15793151u : 16777215u;
}

// Fills `settings` from one of three sources and returns the outcome of the file change that goes
// with it. The record is filled even when that change fails, so the caller can go on with it and
// just report the error.
ProfileWriteResult SettingsStore::ChooseSettingsSource(MainWindowKind kind, Settings& settings,
                                                       const SettingsEnvironment& environment) {
    // The value must be exactly "Yes"; unlike section and key names it is compared with regard to
    // case.
    if (file_.GetString(kIniNew, QStringLiteral("NewFlag")) == QStringLiteral("Yes")) {
        LoadSettings(kind, settings);
        return {};
    }
    // A button panel without a [WindowSize] MainT value counts as a first run. The menu window
    // does not take this branch: without the flag it goes on to the older layout, even when there
    // is no file.
    if (kind == MainWindowKind::ButtonPanel &&
        file_.GetString(kWindowSize, QStringLiteral("MainT")).isEmpty()) {
        const ProfileWriteResult written = WriteDefaultSettings(settings, environment);
        // Reads back the defaults from file_'s memory, so it works although the commit may have
        // failed.
        LoadSettings(kind, settings);
        return written;
    }
    // Must come before the removal, which empties the lines it reads. Afterwards the values exist
    // only in `settings` until the next SaveSettings writes them in the current layout.
    LoadOldLayoutSettings(kind, settings);
    return file_.RemoveKeepingBackup();
}

void SettingsStore::LoadSettings(MainWindowKind kind, Settings& settings) const {
    for (const Key& key : kLoadKeys) {
        // ButtonW and ButtonH keep what the record held before, since the menu window does not use
        // these keys.
        if (kind == MainWindowKind::PullDownMenu && IsButtonOnly(key)) {
            continue;
        }
        ReadKey(file_, key, settings);
    }
}

// Fields without an entry in the older table, among them fonts, colours, mOption and SubDirFlag,
// are left as the caller set them. Keys missing from the file become empty or 0, except Sort1,
// which becomes 4.
void SettingsStore::LoadOldLayoutSettings(MainWindowKind kind, Settings& settings) const {
    for (const Key& key : kOldLayoutKeys) {
        if (kind == MainWindowKind::ButtonPanel && IsMenuOnlyOldKey(key)) {
            continue;
        }
        ReadKey(file_, key, settings);
    }
}

ProfileWriteResult SettingsStore::WriteDefaultSettings(Settings& settings,
                                                       const SettingsEnvironment& environment) {
    // Fields not set below stay 0 or empty and are written that way, which makes the keys visible
    // in a new file. SubDirFlag is the one field not written here; its read default of 0 covers
    // it.
    Settings first;
    first.ViewH = 300;
    first.ViewW = 600;
    first.MainT = 300;
    first.MainL = 600;
    first.MainH = 394;
    first.MainW = 502;
    first.UnpackFlag = 1;
    first.MenuType = 1;
    first.EndFlag = 1;
    first.FontFlag = 1;
    first.DateFlag = 1;
    first.ViewFlag = 1;
    first.Sort1 = 4;
    first.FontName1 = first.FontName2 = QStringLiteral("Terminal");
    first.FontSize1 = first.FontSize2 = 12;
    first.BackColor1 = first.BackColor2 = DefaultBackColor(environment.screenHeight);
    first.SelColor1 = first.SelColor2 = environment.highlightColor;

    // Writes from `first` and not from `settings`, so whatever the caller's record holds does not
    // reach the file.
    Writer w(file_, first);
    w.Texts(kPath,
            {KIRI_FIELD(FilePath), KIRI_FIELD(DirPath), KIRI_FIELD(PackPath), KIRI_FIELD(DefFile),
             KIRI_FIELD(DefDir), KIRI_FIELD(DefPack), KIRI_FIELD(PackDir)});
    w.Numbers(kWindowSize,
              {KIRI_FIELD(ViewH), KIRI_FIELD(ViewW), KIRI_FIELD(MainT), KIRI_FIELD(MainL),
               KIRI_FIELD(MainH), KIRI_FIELD(MainW), KIRI_FIELD(ButtonH), KIRI_FIELD(ButtonW)});
    w.Numbers(kFlags,
              {KIRI_FIELD(MainFlag), KIRI_FIELD(FileFlag), KIRI_FIELD(DirFlag),
               KIRI_FIELD(PackFlag), KIRI_FIELD(UnpackFlag), KIRI_FIELD(MenuType),
               KIRI_FIELD(TopFlag), KIRI_FIELD(IconFlag), KIRI_FIELD(EndFlag), KIRI_FIELD(FontFlag),
               KIRI_FIELD(DateFlag), KIRI_FIELD(ViewFlag), KIRI_FIELD(PathFlag),
               KIRI_FIELD(FileXFlag), KIRI_FIELD(DirXFlag), KIRI_FIELD(StopFlag),
               KIRI_FIELD(mOption), KIRI_FIELD(UnpackOpen), KIRI_FIELD(OpenFlag)});
    w.Numbers(kSortNumber, {KIRI_FIELD(Sort1), KIRI_FIELD(Sort2)});
    w.Texts(kEditor, {KIRI_FIELD(Editor)});
    // Makes the next start take the first branch of ChooseSettingsSource.
    w.Value(kIniNew, "NewFlag", QStringLiteral("Yes"));
    w.Texts(kFonts, {KIRI_FIELD(FontName1), KIRI_FIELD(FontName2)});
    w.Numbers(kFonts, {KIRI_FIELD(FontSize1), KIRI_FIELD(FontSize2)});
    w.Colors(kColor, {KIRI_FIELD(FontColor1), KIRI_FIELD(FontColor2), KIRI_FIELD(BackColor1),
                      KIRI_FIELD(BackColor2), KIRI_FIELD(SelColor1), KIRI_FIELD(SelColor2)});
    w.Value(kKiriDir, "InstDir", InstDir(environment.programPath));

    // Just these two colours are passed on directly; the other defaults reach the caller through
    // the LoadSettings that follows.
    settings.BackColor1 = first.BackColor1;
    settings.SelColor1 = first.SelColor1;
    return file_.Commit();
}

ProfileWriteResult SettingsStore::SaveSettings(MainWindowKind kind, const Settings& settings,
                                               const QString& instDir) {
    // Keys other dialogs wrote since start-up (histories, accelerators) are kept.
    if (!file_.HasChanges()) {
        file_.Reload();
    }
    const bool button = kind == MainWindowKind::ButtonPanel;
    Writer w(file_, settings);
    w.Texts(kPath,
            {KIRI_FIELD(FilePath), KIRI_FIELD(DirPath), KIRI_FIELD(PackPath), KIRI_FIELD(DefFile),
             KIRI_FIELD(DefDir), KIRI_FIELD(DefPack), KIRI_FIELD(PackDir)});
    w.Texts(kEditor, {KIRI_FIELD(Editor)});
    // Written on every save, so that settings taken from the older layout are found in the current
    // one next time.
    w.Value(kIniNew, "NewFlag", QStringLiteral("Yes"));
    w.Texts(kFonts, {KIRI_FIELD(FontName1), KIRI_FIELD(FontName2)});
    w.Numbers(kFonts, {KIRI_FIELD(FontSize1), KIRI_FIELD(FontSize2)});
    w.Colors(kColor, {KIRI_FIELD(FontColor1), KIRI_FIELD(FontColor2)});
    w.Numbers(kWindowSize, {KIRI_FIELD(ViewH), KIRI_FIELD(ViewW), KIRI_FIELD(MainT),
                            KIRI_FIELD(MainL), KIRI_FIELD(MainW), KIRI_FIELD(MainH)});
    // The menu window did not load these sizes, so writing them would replace the panel's values
    // with ones it never read.
    if (button) {
        w.Numbers(kWindowSize, {KIRI_FIELD(ButtonW), KIRI_FIELD(ButtonH)});
    }
    w.Numbers(kFlags, {KIRI_FIELD(MainFlag), KIRI_FIELD(FileFlag), KIRI_FIELD(DirFlag),
                       KIRI_FIELD(PackFlag), KIRI_FIELD(UnpackFlag), KIRI_FIELD(MenuType),
                       KIRI_FIELD(TopFlag), KIRI_FIELD(IconFlag), KIRI_FIELD(EndFlag),
                       KIRI_FIELD(FontFlag), KIRI_FIELD(DateFlag), KIRI_FIELD(ViewFlag),
                       KIRI_FIELD(PathFlag), KIRI_FIELD(FileXFlag), KIRI_FIELD(DirXFlag),
                       KIRI_FIELD(StopFlag), KIRI_FIELD(UnpackOpen), KIRI_FIELD(OpenFlag)});
    // Both kinds write mOption and SubDirFlag; only the order differs. It shows just in a file
    // that lacks the keys, because existing ones are replaced where they stand.
    if (button) {
        w.Numbers(kFlags, {KIRI_FIELD(mOption), KIRI_FIELD(SubDirFlag)});
    } else {
        w.Numbers(kFlags, {KIRI_FIELD(SubDirFlag)});
    }
    w.Numbers(kSortNumber, {KIRI_FIELD(Sort1), KIRI_FIELD(Sort2)});
    if (!button) {
        w.Numbers(kFlags, {KIRI_FIELD(mOption)});
    }
    w.Colors(kColor, {KIRI_FIELD(BackColor1), KIRI_FIELD(BackColor2), KIRI_FIELD(SelColor1),
                      KIRI_FIELD(SelColor2)});
    w.Value(kKiriDir, "InstDir", instDir);
    // Nothing reaches the disk before this. If no line differs from the file as reloaded, Commit
    // leaves the file untouched.
    return file_.Commit();
}

#undef KIRI_FIELD

ProfileWriteResult SettingsStore::SaveSettingsAtExit(MainWindowKind kind, const Settings& settings,
                                                     const QString& instDir, bool anotherCopyRuns) {
    // Reports success without writing, so the settings of this copy are dropped and the file stays
    // as it is.
    if (anotherCopyRuns) {
        return {};
    }
    return SaveSettings(kind, settings, instDir);
}

void SettingsStore::ApplyColourDefaults(MainWindowKind kind, Settings& settings,
                                        const SettingsEnvironment& environment) {
    // Zero stands for "not set", as a missing colour key reads as 0. A black background is
    // therefore replaced by the default too. SelColor1 is left alone for both kinds of window.
    const quint32 background = DefaultBackColor(environment.screenHeight);
    if (settings.BackColor1 == 0) {
        settings.BackColor1 = background;
    }
    if (settings.BackColor2 == 0) {
        settings.BackColor2 = background;
    }
    // The menu window tests its own selection colour, so that a black
    // SelColor1 does not reset a SelColor2 chosen in setup.
    if (kind == MainWindowKind::PullDownMenu && settings.SelColor2 == 0) {
        settings.SelColor2 = environment.highlightColor;
    }
}

qint16 SettingsStore::ReadStartMenuType(const ProfileFile& file) {
    // A missing key gives 1 here, while LoadSettings gives 0 for it; a key present but empty gives
    // 0 in both.
    return ReadNumber(file.GetString(kFlags, QStringLiteral("MenuType"), QStringLiteral("1")));
}

QString SettingsStore::ReadListFontName(const ProfileFile& file, MainWindowKind kind) {
    // Uses the same keys and defaults as kLoadKeys, so the font agrees with a full load. The size
    // reader below does likewise.
    const QString key = kind == MainWindowKind::ButtonPanel ? QStringLiteral("FontName1")
                                                            : QStringLiteral("FontName2");
    return ReadText(file.GetString(kFonts, key, QStringLiteral("Terminal")));
}

qint16 SettingsStore::ReadListFontSize(const ProfileFile& file, MainWindowKind kind) {
    const QString key = kind == MainWindowKind::ButtonPanel ? QStringLiteral("FontSize1")
                                                            : QStringLiteral("FontSize2");
    return ReadNumber(file.GetString(kFonts, key, QStringLiteral("12")));
}

ViewOption SettingsStore::ReadViewOption(const ProfileFile& file) {
    const QString section = QStringLiteral("ViewOption");
    ViewOption option;
    const QString back = file.GetString(section, QStringLiteral("BackColor"));
    // Empty is tested here instead of passing a default, so that a key without a value also gives
    // white; a stored "0" is still read as black.
    option.BackColor = back.isEmpty() ? 0xFFFFFFu : ReadColor(back);
    const QString text = file.GetString(section, QStringLiteral("TextColor"));
    option.TextColor = text.isEmpty() ? 0u : ReadColor(text);
    option.FontName = ReadText(file.GetString(section, QStringLiteral("FontName")));
    // Without a default, a missing size becomes 0, whereas a missing TabSize becomes 4.
    option.FontSize = ReadNumber(file.GetString(section, QStringLiteral("FontSize")));
    option.TabSize =
        ReadNumber(file.GetString(section, QStringLiteral("TabSize"), QStringLiteral("4")));
    return option;
}

// Changes the lines in memory only; the caller has to commit `file`. The numbers are written in
// the decimal form ReadViewOption reads back.
void SettingsStore::WriteViewOption(ProfileFile& file, const ViewOption& option) {
    const QString section = QStringLiteral("ViewOption");
    file.WriteString(section, QStringLiteral("TabSize"), QString::number(option.TabSize));
    file.WriteString(section, QStringLiteral("BackColor"), QString::number(option.BackColor));
    file.WriteString(section, QStringLiteral("TextColor"), QString::number(option.TextColor));
    file.WriteString(section, QStringLiteral("FontSize"), QString::number(option.FontSize));
    file.WriteString(section, QStringLiteral("FontName"), option.FontName);
}

QString SettingsStore::InstDir(const QString& programPath) {
    if (programPath.isEmpty()) {
        return {};
    }
    // "/opt/kiri/bin/kiri" gives "/opt/kiri/bin". A relative path is completed from the current
    // directory, and symbolic links are not followed.
    return QFileInfo(programPath).absolutePath();
}

} // namespace kiri::app
