#pragma once

#include "app/ProfileFile.h"
#include "app/Settings.h"
#include "app/ViewOption.h"

#include <QString>
#include <QtGlobal>

namespace kiri::app {

// What the first run and the colour defaults need from the desktop.
struct SettingsEnvironment {
    int screenHeight = 768;            // pixels of the primary screen
    quint32 highlightColor = 0xD77800; // the system highlight colour, 0x00BBGGRR
    QString programPath;               // the running program file, for InstDir
};

// Reads and writes Settings through KIRI.INI, in the sections, keys, value
// texts and order the file has always had.
class SettingsStore {
public:
    explicit SettingsStore(ProfileFile& file) : file_(file) {}

    // Start-up: loads the current layout, or writes the first-run values for a
    // new installation, or reads the older single-section layout (whose file
    // is then set aside; its values are written in the current layout at the
    // next save). Returns the result of any write it made.
    ProfileWriteResult ChooseSettingsSource(MainWindowKind kind, Settings& settings,
                                            const SettingsEnvironment& environment);
    void LoadSettings(MainWindowKind kind, Settings& settings) const;
    ProfileWriteResult SaveSettings(MainWindowKind kind, const Settings& settings,
                                    const QString& instDir);
    // Shutdown: writes the settings only when no other copy runs; a copy that
    // closes while another runs writes nothing (ok, nothing written).
    ProfileWriteResult SaveSettingsAtExit(MainWindowKind kind, const Settings& settings,
                                          const QString& instDir, bool anotherCopyRuns);
    ProfileWriteResult WriteDefaultSettings(Settings& settings,
                                            const SettingsEnvironment& environment);
    void LoadOldLayoutSettings(MainWindowKind kind, Settings& settings) const;

    // Replaces a background colour of 0 by the screen-height default; the menu
    // window also replaces a SelColor2 of 0 by the highlight colour.
    static void ApplyColourDefaults(MainWindowKind kind, Settings& settings,
                                    const SettingsEnvironment& environment);
    // 15793151 (0x00F0FBFF) above 400 pixels, else 16777215 (white).
    static quint32 DefaultBackColor(int screenHeight);

    // MenuType as program start reads it: default 1 when missing.
    static qint16 ReadStartMenuType(const ProfileFile& file);
    // The list font straight from the file: [Fonts] FontName1/FontSize1 (menu
    // window: ...2) with defaults "Terminal" and 12.
    static QString ReadListFontName(const ProfileFile& file, MainWindowKind kind);
    static qint16 ReadListFontSize(const ProfileFile& file, MainWindowKind kind);

    // [ViewOption] as the text viewer reads it: an empty or missing BackColor
    // is white, TextColor black, FontSize 0, TabSize 4; other values read as
    // numbers do (none gives 0).
    static ViewOption ReadViewOption(const ProfileFile& file);
    // Writes TabSize, BackColor, TextColor, FontSize and FontName, in this
    // order, as decimal numbers and the name (in memory; Commit writes).
    static void WriteViewOption(ProfileFile& file, const ViewOption& option);

    // The directory of the program file, without the final "/" (case kept).
    static QString InstDir(const QString& programPath);

    // Value conversions of the file: at most 259 characters of a text; a
    // number as C's atoi reads it (blanks, sign, digits; none gives 0),
    // kept to 16 bits; a colour the same, kept to 32 bits.
    static QString ReadText(const QString& value);
    static qint16 ReadNumber(const QString& value);
    static quint32 ReadColor(const QString& value);

private:
    ProfileFile& file_;
};

} // namespace kiri::app
