#pragma once

#include "app/ArchiverLibrary.h"
#include "app/Settings.h"
#include "app/SettingsView.h"
#include "operations/AskOverwrite.h"
#include "operations/OperationPrompts.h"
#include "operations/OperationWindow.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kiri::operations {

class RunTally;

// How one extraction ended, and what its runs really did.
struct ExtractOutcome {
    enum class End { Finished, Cancelled, Stopped };
    End Ending = End::Finished;
    int Runs = 0;      // LZH runs made
    int Extracted = 0; // members that arrived where they belong
    int Failed = 0;    // runs (or rename copies) that failed
};

// The extract command: the destination, the free-space check, then one
// library run per marked entry under the progress window.
class ExtractOperation {
public:
    // Free bytes for the volume of a directory; nothing when it cannot be told.
    using FreeSpaceQuery = std::function<std::optional<qint64>(const QString& directory)>;

    ExtractOperation(app::ArchiverLibrary& door, app::Settings& settings, OperationWindow& window,
                     OperationPrompts& prompts,
                     app::MainWindowKind windowKind = app::MainWindowKind::ButtonPanel,
                     FreeSpaceQuery freeSpace = VolumeFreeSpace);

    // Chooses the destination, checks its free space and extracts.
    void ExtractCommand();
    // Extracts every marked entry into `destination`.
    ExtractOutcome ExtractEntries(const QString& destination);

    // The directory of the archive the commands name ("/" for one in the root).
    QString ArchiveDirectory() const;

    // The LZH switches for one entry by Settings.mOption, the X option, the
    // overwrite-all flag and the overwrite answer (mOption 0 only); empty for
    // the answers that run nothing (no, cancel).
    static QString LzhSwitches(int mOption, bool xOption, bool overwriteAll,
                               OverwriteAnswer answer);
    // The text of the free-space warning.
    static QString FreeSpaceMessage(qint64 needed, qint64 free, const QString& destination);
    // The available bytes of the volume that holds `directory` (or its
    // nearest existing parent), through QStorageInfo.
    static std::optional<qint64> VolumeFreeSpace(const QString& directory);

private:
    bool extractLzhEntry(const contents::ArchiveEntry& entry, const QString& destination,
                         const QString& archive, bool& overwriteAll, ProgressWindow& progress,
                         ProgressState& state, ExtractOutcome& outcome, RunTally& tally,
                         bool& cancelled);
    void extractZipEntry(const contents::ArchiveEntry& entry, const QString& destination,
                         const QString& archive, RunTally& tally);

    app::ArchiverLibrary& door_;
    app::Settings& settings_;
    app::SettingsView options_{settings_};
    OperationWindow& window_;
    OperationPrompts& prompts_;
    app::MainWindowKind windowKind_;
    FreeSpaceQuery freeSpace_;
    QStringList listed_; // the archive's paths during one extraction
};

} // namespace kiri::operations
