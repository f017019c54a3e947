#pragma once

#include "e2e/Step.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kiri::e2e {

// One row of the scenario table: what is on disk before, what the user
// does, and what must be on disk, in the archives and in the window after.
// Paths are relative to the scenario's directory, which holds the same
// files for every row (see ScenarioTableTest.cpp).
struct Scenario {
    struct Setup {
        QString commandLine = {};                      // "@/arc.lzh": the archive named at start
        std::map<std::string, std::string> files = {}; // further files, path -> content
        // An archive that another program is changing the whole row long:
        // it holds the archive's change lock.
        QString heldArchive = {};
    };
    struct ArchiveState {
        QString path = {};
        std::optional<QStringList> members = {}; // in any order; nothing: the file is gone
        // Members whose content is checked, extracted with their paths.
        std::map<std::string, std::string> contents = {};
    };
    struct TreeState {
        std::string directory = {};
        std::map<std::string, std::string> files = {}; // everything below it, path -> content
    };
    struct Outcome {
        std::vector<ArchiveState> archives = {};
        std::vector<TreeState> trees = {};
        std::optional<QStringList> shown = {}; // the list's entries in their order
        bool ended = false;                    // the steps closed the window
    };

    const char* name = "";
    Setup setup = {};
    Steps steps = {};
    Outcome after = {};
};

} // namespace kiri::e2e
