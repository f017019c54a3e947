#pragma once

#include "app/DesktopEntry.h"

#include <QString>
#include <vector>

namespace kiri::app {

// The installed desktop entries that open files, for choosing a program.
class InstalledApplications {
public:
    // The desktop id prefix of the entries kiri writes for programs chosen
    // by path; they are listed although they stay out of the menus.
    static constexpr const char* OwnPrefix = "kiri-program-";

    // Every application of the data directories ($XDG_DATA_HOME first) whose
    // Exec takes files, by name and then id; an id found in an earlier
    // directory shadows the later ones, also when that entry is broken or
    // hidden. NoDisplay entries other than ours are left out.
    static std::vector<DesktopEntry> List();
};

} // namespace kiri::app
