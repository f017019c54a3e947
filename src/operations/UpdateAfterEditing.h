#pragma once

#include "app/ArchiverLibrary.h"
#include "app/Settings.h"
#include "operations/OperationPrompts.h"
#include "operations/OperationWindow.h"
#include "operations/ViewedEntries.h"

#include <QString>

namespace kiri::operations {

// What the re-pack check did.
struct RepackOutcome {
    int Asked = 0;
    int Runs = 0;
    int Repacked = 0;
    int Failed = 0;
};

// The checks before the open archive is left: edited copies of viewed
// entries are offered for packing back, and a changed new archive for
// saving under a name of the user's choice.
class UpdateAfterEditing {
public:
    UpdateAfterEditing(app::ArchiverLibrary& door, app::Settings& settings, OperationWindow& window,
                       OperationPrompts& prompts, ViewedEntries& viewed, bool& archiveModified);

    // Asks for every viewed copy whose time no longer matches its stamp and
    // packs back the accepted ones. Always empties the table (LZH).
    RepackOutcome RepackEditedEntries();
    // Offers to save the changed new archive; false when the user cancelled
    // (the close or open does not go on).
    bool SaveNewArchive();

    // A file's modification time as the listing writes it: "YY-MM-DD HH:MM:SS".
    static QString FileStamp(const QString& path);

private:
    void backToNoArchive();

    app::ArchiverLibrary& door_;
    app::Settings& settings_;
    OperationWindow& window_;
    OperationPrompts& prompts_;
    ViewedEntries& viewed_;
    bool& archiveModified_;
};

} // namespace kiri::operations
