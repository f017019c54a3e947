#pragma once

#include "app/Settings.h"

#include <QString>

namespace kiri::app {

class ProfileFile;

// The main window MenuType asks for at start: 0 the menu window, 1 (or a
// missing key) the button-panel window. Any other value, a number or not,
// starts the button-panel window and says why.
struct MainWindowChoice {
    MainWindowKind kind = MainWindowKind::ButtonPanel;
    // In Japanese, for a box at start; empty when the value was 0, 1 or missing.
    QString problem;

    static MainWindowChoice FromValue(const QString* value);
    static MainWindowChoice FromProfile(const ProfileFile& file);
};

} // namespace kiri::app
