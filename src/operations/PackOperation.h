#pragma once

#include "app/ArchiverLibrary.h"
#include "app/Settings.h"
#include "app/SettingsView.h"
#include "operations/OperationPrompts.h"
#include "operations/OperationWindow.h"

#include <QString>
#include <QStringList>

namespace kiri::operations {

// How one pack ended and what its runs really did.
struct PackOutcome {
    bool Finished = false; // ran to its end (the caller lists the archive again)
    int Runs = 0;
    int Packed = 0; // files that went into the archive
    int Failed = 0;
};

// The pack command: files chosen in the file dialog, one "add" run per file
// under the progress window; and the directory mode for a dropped
// directory, one "update" run over Settings.PackPath under the wait window.
class PackOperation {
public:
    PackOperation(app::ArchiverLibrary& door, app::Settings& settings, OperationWindow& window,
                  OperationPrompts& prompts, bool& archiveModified,
                  app::MainWindowKind windowKind = app::MainWindowKind::ButtonPanel);

    // Chooses files and packs them; lists the archive again afterwards.
    void PackCommand();
    // Packs `files` (full paths), or in directory mode Settings.PackPath.
    PackOutcome PackFiles(const QStringList& files, bool deleteOption, bool directoryMode);

    // The update command of the directory mode and the working directory it
    // runs in (empty: none), by Settings.PathFlag, recursion and window.
    struct DirectoryCommand {
        QString command;
        QString workingDirectory;
    };
    static DirectoryCommand DirectoryModeCommand(const QString& archiveArgument,
                                                 const QString& packPath, bool pathFlag,
                                                 bool recursive, app::MainWindowKind windowKind);
    // Whether `directory` holds a subdirectory (a real one, not a link).
    static bool HasSubdirectory(const QString& directory);

private:
    PackOutcome packFileMode(const QStringList& files, bool deleteOption);
    PackOutcome packDirectoryMode();
    bool archiveIsReadOnly();
    void markNewArchiveModified();

    app::ArchiverLibrary& door_;
    app::Settings& settings_;
    app::SettingsView options_{settings_};
    OperationWindow& window_;
    OperationPrompts& prompts_;
    bool& archiveModified_;
    app::MainWindowKind windowKind_;
};

} // namespace kiri::operations
