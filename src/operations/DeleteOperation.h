#pragma once

#include "app/ArchiverLibrary.h"
#include "app/Settings.h"
#include "app/SettingsView.h"
#include "operations/OperationPrompts.h"
#include "operations/OperationWindow.h"

#include <QString>
#include <QStringList>

namespace kiri::operations {

// What one deletion did.
struct DeleteOutcome {
    bool WholeArchive = false; // the archive file itself went
    int Runs = 0;
    int Deleted = 0; // marked members no longer in the archive
    int Failed = 0;
};

// The delete command: after a confirmation the marked members are deleted
// in batches of ten, or the archive file itself when every entry is marked.
class DeleteOperation {
public:
    // Members per run, and the longest command (in UTF-8 bytes) a batch may
    // grow to before it is run early.
    static constexpr int BatchSize = 10;
    static constexpr qsizetype MaxCommandBytes = 8192;

    DeleteOperation(app::ArchiverLibrary& door, app::Settings& settings, OperationWindow& window,
                    OperationPrompts& prompts, bool& archiveModified,
                    app::MainWindowKind windowKind = app::MainWindowKind::ButtonPanel);

    void DeleteCommand();
    DeleteOutcome DeleteEntries();

    // The delete commands for `members` (true paths): "d -p " + archive +
    // " " + " member" for each of up to ten members.
    static QStringList DeleteCommands(const QString& archiveArgument, const QStringList& members,
                                      qsizetype maxCommandBytes = MaxCommandBytes);

private:
    bool deleteArchiveFile(DeleteOutcome& outcome);
    void showArchiveGone();

    app::ArchiverLibrary& door_;
    app::Settings& settings_;
    app::SettingsView options_{settings_};
    OperationWindow& window_;
    OperationPrompts& prompts_;
    bool& archiveModified_;
    app::MainWindowKind windowKind_;
};

} // namespace kiri::operations
