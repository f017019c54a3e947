#pragma once

#include "app/Settings.h"

namespace kiri::dialogs {

// What an OK in the setup dialog changed, for the main window to act on:
// the window applies its own list look, the subdirectory view and the
// always-on-top mark at once, and tells that a new menu type waits for the
// next start. Window-independent: either main window reads the parts that
// concern it.
struct SetupChanges {
    bool menuType = false;     // MenuType now picks the other window (0 against non-zero)
    bool subDirectory = false; // the SubDirFlag test flipped
    bool topFlag = false;      // the TopFlag test flipped
    bool listLook1 = false;    // BackColor1, SelColor1, FontColor1, FontName1 or FontSize1
    bool listLook2 = false;    // the same keys ending in 2
    bool accKey = false;       // AccKey was written to KIRI.INI

    // The changes between the settings before and after the dialog.
    static SetupChanges Between(const app::Settings& before, const app::Settings& after);
    // Whether the list look of the window of `kind` changed.
    bool listLook(app::MainWindowKind kind) const {
        return kind == app::MainWindowKind::ButtonPanel ? listLook1 : listLook2;
    }
};

} // namespace kiri::dialogs
