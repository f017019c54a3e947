#pragma once

#include "app/ArchiverLibrary.h"
#include "app/Settings.h"
#include "operations/DeleteOperation.h"
#include "operations/ExtractOperation.h"
#include "operations/OperationPrompts.h"
#include "operations/OperationWindow.h"
#include "operations/PackOperation.h"
#include "operations/UpdateAfterEditing.h"
#include "operations/ViewedEntries.h"

#include <QStringList>

namespace kiri::operations {

// The archive operations of one main window, as its commands call them.
// Owns what only the operations change: ArchiveModified and the
// viewed-entries table.
class ArchiveOperations {
public:
    ArchiveOperations(app::ArchiverLibrary& door, app::Settings& settings, OperationWindow& window,
                      OperationPrompts& prompts,
                      app::MainWindowKind windowKind = app::MainWindowKind::ButtonPanel);
    ArchiveOperations(const ArchiveOperations&) = delete;
    ArchiveOperations& operator=(const ArchiveOperations&) = delete;

    // The extract, pack and delete commands.
    void ExtractCommand() { extract_.ExtractCommand(); }
    void PackCommand() { pack_.PackCommand(); }
    void DeleteCommand() { delete_.DeleteCommand(); }

    // Packs files dropped on the window, or a dropped directory (then
    // Settings.PackPath names it); lists the archive again when it ran to
    // its end. Returns whether it did.
    bool PackDroppedFiles(const QStringList& files, bool directoryMode);
    ExtractOutcome ExtractEntries(const QString& destination) {
        return extract_.ExtractEntries(destination);
    }

    // The checks at the start of every close sequence and of the open
    // command: edited copies offered for packing back, then the changed new
    // archive offered for saving. False when the user cancelled the save:
    // the close or open does not go on.
    bool PendingChangesAllowClosing();
    void RepackEditedEntries() { update_.RepackEditedEntries(); }
    bool SaveNewArchive() { return update_.SaveNewArchive(); }

    // Filled by viewing: the copies in the work directory with their stamps.
    ViewedEntries& Viewed() { return viewed_; }
    bool ArchiveModified() const { return archiveModified_; }
    void SetArchiveModified(bool modified) { archiveModified_ = modified; }

private:
    bool archiveModified_ = false;
    ViewedEntries viewed_;
    OperationWindow& window_;
    ExtractOperation extract_;
    PackOperation pack_;
    DeleteOperation delete_;
    UpdateAfterEditing update_;
};

} // namespace kiri::operations
