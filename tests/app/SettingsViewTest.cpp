/*
 * Checks how the boolean readers of SettingsView interpret the numeric switches in Settings. A
 * single table ties a field to a reader and to the answers wanted for 0, 1 and 2. One loop walks
 * the table, writes each value through a member pointer into a live Settings object and asks the
 * view, so a new switch needs a new row and no new code.
 */
#include "app/SettingsView.h"

#include <gtest/gtest.h>

using kiri::app::Settings;
using kiri::app::SettingsView;

namespace {

// Each switch at 0, 1 and 2: a value other than 0 and 1 (a settings file
// edited by hand) tells a test of "is 1" from one of "is not 0".
TEST(SettingsView, EachSwitchReadsItsKey) {
    struct Case {
        const char* what;
        // Member pointers name a field and a reader without an object; the loop applies them to
        // its own pair of objects.
        qint16 Settings::*key;
        bool (SettingsView::*reads)() const;
        // A reader that is true at 1 and 2 tests for "not 0", one that is true at 1 alone tests
        // for "is 1". FileXFlag has a row of each kind: at 2 PackXOptionChecked is true and
        // PackWithPaths is false.
        bool at0, at1, at2;
    };
    const Case cases[] = {
        {"MainFlag", &Settings::MainFlag, &SettingsView::RestoreWindowPlace, false, true, true},
        {"TopFlag", &Settings::TopFlag, &SettingsView::KeepOnTopWhenMinimised, false, true, true},
        {"IconFlag", &Settings::IconFlag, &SettingsView::StartMinimised, false, true, true},
        {"SubDirFlag", &Settings::SubDirFlag, &SettingsView::ShowBySubdirectory, false, true,
         false},
        {"FontFlag", &Settings::FontFlag, &SettingsView::MarkAllAfterReading, true, false, false},
        {"FileFlag", &Settings::FileFlag, &SettingsView::OpenStartsInDefault, false, true, false},
        {"DateFlag", &Settings::DateFlag, &SettingsView::FileListByDate, false, true, true},
        {"UnpackOpen", &Settings::UnpackOpen, &SettingsView::ExtractBesideArchive, false, true,
         false},
        {"UnpackFlag", &Settings::UnpackFlag, &SettingsView::AskExtractDirectory, false, true,
         true},
        {"DirFlag", &Settings::DirFlag, &SettingsView::ExtractStartsInDefault, false, true, false},
        {"OpenFlag", &Settings::OpenFlag, &SettingsView::ExtractStartsBesideArchive, false, true,
         false},
        {"DirXFlag", &Settings::DirXFlag, &SettingsView::ExtractWithDirectories, false, true,
         false},
        {"PackFlag", &Settings::PackFlag, &SettingsView::PackStartsInDefault, false, true, false},
        {"FileXFlag", &Settings::FileXFlag, &SettingsView::PackXOptionChecked, false, true, true},
        {"FileXFlag", &Settings::FileXFlag, &SettingsView::PackWithPaths, false, true, false},
        {"PathFlag", &Settings::PathFlag, &SettingsView::PackDirectoryWithAbsolutePaths, false,
         true, false},
        {"StopFlag", &Settings::StopFlag, &SettingsView::OfferStopButton, false, true, false},
        {"EndFlag", &Settings::EndFlag, &SettingsView::ShowCompletionMessage, false, true, false},
    };
    for (const Case& c : cases) {
        // Made anew for each row, so no value from an earlier row is left over. It must outlive
        // the view, which keeps reading it.
        Settings settings;
        const SettingsView view(settings);
        // The view reads the settings at each call, not as they were when it was made.
        const bool expected[] = {c.at0, c.at1, c.at2};
        // The value is also the index into the expected answers, so the range and that array must
        // grow together.
        for (qint16 value = 0; value <= 2; ++value) {
            settings.*c.key = value;
            EXPECT_EQ((view.*c.reads)(), expected[value]) << c.what << " = " << value;
        }
    }
}

} // namespace
