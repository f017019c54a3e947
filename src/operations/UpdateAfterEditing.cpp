/*
 * Carries out the two checks made before the open archive is left. RepackEditedEntries finds the
 * viewed copies whose time has changed, runs one add command for each accepted file and empties
 * the table. SaveNewArchive copies a changed newfile.lzh to a place the user picks and puts the
 * window back to having no archive. Both work on archiveModified_: packing into a new archive sets
 * it, so the repacking has to come first for that change to be offered for saving.
 */
#include "operations/UpdateAfterEditing.h"

#include "app/CommandPath.h"
#include "operations/FileSnapshot.h"
#include "operations/RunTally.h"

#include <QDateTime>
#include <QFileInfo>
#include <memory>

namespace kiri::operations {

namespace {

namespace fs = std::filesystem;

const QString ProgramTitle = QStringLiteral("ｷﾘｺ");

} // namespace

UpdateAfterEditing::UpdateAfterEditing(app::ArchiverLibrary& door, app::Settings& settings,
                                       OperationWindow& window, OperationPrompts& prompts,
                                       ViewedEntries& viewed, bool& archiveModified)
    : door_(door), settings_(settings), window_(window), prompts_(prompts), viewed_(viewed),
      archiveModified_(archiveModified) {
}

QString UpdateAfterEditing::FileStamp(const QString& path) {
    // Cuts the local time to whole seconds, so 9:07:02.6 becomes 09:07:02. The result is compared
    // as text with the listing's stamp, so the format must match that one exactly.
    return QFileInfo(path).lastModified().toString(QStringLiteral("yy-MM-dd HH:mm:ss"));
}

RepackOutcome UpdateAfterEditing::RepackEditedEntries() {
    RepackOutcome outcome;
    // For a Zip archive this returns before the table is cleared, so its entries stay.
    if (viewed_.IsEmpty() || window_.ArchiveKind() == app::ArchiveKind::Zip) {
        return outcome;
    }
    const fs::path archiveFile = ArchiveFile(window_);
    const QString archive = ArchiveCommandArgument(window_);
    const QString workDirectory = PathText(window_.WorkDirectory());
    RunTally tally;
    bool updateAll = false;
    std::unique_ptr<WaitWindow> wait;
    for (const ViewedEntries::Slot& slot : viewed_.Slots()) {
        const QString path =
            (workDirectory.endsWith(u'/') ? workDirectory : workDirectory + u'/') + slot.Name;
        if (!QFileInfo(path).isFile() || FileStamp(path) == slot.Stamp) {
            continue; // gone, or unchanged
        }
        if (!updateAll) {
            ++outcome.Asked;
            const UpdateAnswer answer = prompts_.ConfirmUpdate(
                QStringLiteral("ファイル'") + slot.Name + QStringLiteral("'が修正されています。"));
            if (answer == UpdateAnswer::Cancel) {
                // Leaves the loop but not the method: files packed so far stay packed, the table
                // is still emptied and failures are still reported.
                break;
            }
            if (answer == UpdateAnswer::No) {
                continue;
            }
            // After All the question is skipped for the remaining files. Four edited files
            // answered Yes, No and All give Asked 3 and Runs 3.
            updateAll = answer == UpdateAnswer::All;
        }
        if (!wait) {
            wait = prompts_.OpenWaitWindow();
        }
        wait->Show(ProgramTitle, QStringLiteral("ファイル'") + slot.Name +
                                     QStringLiteral("'を再圧縮しています。\n") +
                                     QStringLiteral("しばらくお待ちください。"));
        // Run in the work directory with -x, so that "src/main.c" goes back
        // under its path and never in place of a top-level "main.c".
        const QString command =
            QStringLiteral("a -x ") + archive + u' ' + contents::QuoteCommandPath(slot.Name);
        // Must be taken before the run. Without records, a change to the archive file is the sign
        // that something was added; a run with result 0 that shows no such sign counts neither as
        // done nor as failed.
        const FileSnapshot before = FileSnapshot::Of(archiveFile);
        const app::ArchiverRun run =
            door_.run(app::ArchiveKind::Lzh, command.toStdString(), window_.WorkDirectory());
        ++outcome.Runs;
        if (run.result != 0) {
            tally.Failed(slot.Name, run);
        } else if (run.records ? RunTally::Added(run) > 0
                               : FileSnapshot::Of(archiveFile).WrittenSince(before)) {
            tally.Done();
            if (IsNewArchive(window_)) {
                archiveModified_ = true;
            }
        }
        // The wait window goes away before another question can come up; under All it stays open
        // and only changes its text.
        if (!updateAll) {
            wait.reset();
        }
    }
    wait.reset();
    viewed_.Clear();
    outcome.Repacked = tally.DoneCount();
    outcome.Failed = tally.FailedCount();
    // The false switches the completion message off, so the empty format goes unused and only
    // failures are shown.
    tally.Report(prompts_, false, {}, ProgramTitle, QStringLiteral("再圧縮"));
    return outcome;
}

void UpdateAfterEditing::backToNoArchive() {
    contents::CommandStates states;
    states.unpack = states.erase = states.view = states.selectAll = states.sort = false;
    states.pack = true;
    window_.SetCommandStates(states);
    window_.ClearArchive();
    // Saved or declined, the work directory's copy is done with: a later pack
    // starts a new archive instead of bringing the declined members back.
    std::error_code ignored;
    // With the error_code overload a failed removal does not throw, and the flag below is reset in
    // either case.
    fs::remove(window_.WorkDirectory() / "newfile.lzh", ignored);
    archiveModified_ = false;
}

bool UpdateAfterEditing::SaveNewArchive() {
    if (!archiveModified_) {
        return true;
    }
    const MessageAnswer answer =
        prompts_.Message(QStringLiteral("'newfile.lzh'は更新されています。保存しますか？"),
                         ProgramTitle, MessageIcon::Warning, MessageButtons::YesNoCancel, false);
    if (answer == MessageAnswer::Cancel) {
        return false;
    }
    if (answer == MessageAnswer::Yes) {
        const auto choice = prompts_.ChooseSaveAs(settings_.PackDir);
        // Leaving the file dialog without a choice counts as Cancel: the settings, the archive and
        // its modified flag stay as they were.
        if (!choice) {
            return false;
        }
        settings_.PackDir = choice->CurrentDir;
        settings_.DateFlag = choice->DateOrder ? 1 : 0;
        const fs::path source = window_.WorkDirectory() / "newfile.lzh";
        if (fs::exists(source)) {
            const QString failure = ReplaceWithCopy(source, FilesystemPath(choice->Path));
            if (!failure.isEmpty()) {
                // Nothing is lost: the close waits until the archive is saved.
                prompts_.Message(
                    QStringLiteral("'%1'に保存できません。\n%2").arg(choice->Path, failure),
                    ProgramTitle, MessageIcon::Stop, MessageButtons::Ok, true);
                return false;
            }
        }
    }
    // Reached after Yes and after No alike. Each return of false above comes before this step, so
    // the new archive stays open and still counts as changed.
    backToNoArchive();
    return true;
}

} // namespace kiri::operations
