/*
 * Hands each command to the operation object that does it and ties together the state they share:
 * the modified flag and the table of viewed copies.
 */
#include "operations/ArchiveOperations.h"

namespace kiri::operations {

// Both shared members are declared before the operations that receive them, so they are
// constructed first and destroyed last.
ArchiveOperations::ArchiveOperations(app::ArchiverLibrary& door, app::Settings& settings,
                                     OperationWindow& window, OperationPrompts& prompts,
                                     app::MainWindowKind windowKind)
    : window_(window), extract_(door, settings, window, prompts, windowKind),
      pack_(door, settings, window, prompts, archiveModified_, windowKind),
      delete_(door, settings, window, prompts, archiveModified_, windowKind),
      update_(door, settings, window, prompts, viewed_, archiveModified_) {
}

bool ArchiveOperations::PackDroppedFiles(const QStringList& files, bool directoryMode) {
    const PackOutcome outcome = pack_.PackFiles(files, false, directoryMode);
    if (outcome.Finished) {
        window_.ListArchive();
    }
    return outcome.Finished;
}

bool ArchiveOperations::PendingChangesAllowClosing() {
    // Must run before Clear, while the table still lists the edited copies.
    update_.RepackEditedEntries();
    // Whatever was answered, no copy of this archive may be packed into the next.
    viewed_.Clear();
    return update_.SaveNewArchive();
}

} // namespace kiri::operations
