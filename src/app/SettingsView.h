#pragma once

#include "app/Settings.h"

namespace kiri::app {

// What the switches of Settings mean to the program, read as the windows and
// operations use them. A view: it reads the settings as they are at each
// call, so a switch a dialog writes back mid-run is seen at once. A switch
// tested "is 1" and one tested "is not 0" differ for other values in the
// file, and each keeps its own test.
class SettingsView {
public:
    explicit SettingsView(const Settings& settings) : settings_(settings) {}

    // The main window
    // Open the main window where it was at the last exit (MainFlag).
    bool RestoreWindowPlace() const { return settings_.MainFlag != 0; }
    // Keep the minimised window above the others (TopFlag).
    bool KeepOnTopWhenMinimised() const { return settings_.TopFlag != 0; }
    // Start minimised when no archive is named (IconFlag).
    bool StartMinimised() const { return settings_.IconFlag != 0; }
    // The contents per subdirectory, with the directory box (SubDirFlag).
    bool ShowBySubdirectory() const { return settings_.SubDirFlag == 1; }
    // Mark every entry once an archive has been read (FontFlag 0).
    bool MarkAllAfterReading() const { return settings_.FontFlag == 0; }

    // The file and directory choices
    // The open dialog starts in DefFile (FileFlag).
    bool OpenStartsInDefault() const { return settings_.FileFlag == 1; }
    // The file lists start in date order (DateFlag).
    bool FileListByDate() const { return settings_.DateFlag != 0; }

    // Extracting
    // Extract beside the archive, without asking (UnpackOpen).
    bool ExtractBesideArchive() const { return settings_.UnpackOpen == 1; }
    // Ask for the destination every time; otherwise DefDir serves when set
    // (UnpackFlag).
    bool AskExtractDirectory() const { return settings_.UnpackFlag != 0; }
    // The destination choice starts in DefDir (DirFlag) ...
    bool ExtractStartsInDefault() const { return settings_.DirFlag == 1; }
    // ... or else in the open archive's directory (OpenFlag).
    bool ExtractStartsBesideArchive() const { return settings_.OpenFlag == 1; }
    // Recreate the entries' directories below the destination (DirXFlag).
    bool ExtractWithDirectories() const { return settings_.DirXFlag == 1; }

    // Packing
    // The file choice starts in DefPack (PackFlag).
    bool PackStartsInDefault() const { return settings_.PackFlag == 1; }
    // The file choice's X option starts checked (FileXFlag) ...
    bool PackXOptionChecked() const { return settings_.FileXFlag != 0; }
    // ... and files are added with their paths (FileXFlag 1).
    bool PackWithPaths() const { return settings_.FileXFlag == 1; }
    // A packed directory is stored with absolute paths (PathFlag).
    bool PackDirectoryWithAbsolutePaths() const { return settings_.PathFlag == 1; }

    // Every operation
    // A stop button while extracting and packing (StopFlag).
    bool OfferStopButton() const { return settings_.StopFlag == 1; }
    // A message box with the count when an operation ends (EndFlag).
    bool ShowCompletionMessage() const { return settings_.EndFlag == 1; }

private:
    const Settings& settings_;
};

} // namespace kiri::app
