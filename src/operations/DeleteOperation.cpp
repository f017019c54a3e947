/*
 * Deletes the marked members of an LZH archive, or the archive file itself when the marks cover
 * everything. DeleteCommand asks first; DeleteEntries does the work without that question. Members
 * go out in batches, one library run for each command, and afterwards the archive is listed again
 * to see what really went. Failures of the runs gather in a tally that is reported at the end. The
 * caller's modified flag is held by reference and cleared when the archive is gone.
 */
#include "operations/DeleteOperation.h"

#include "app/CommandPath.h"
#include "operations/FileSnapshot.h"
#include "operations/MemberNames.h"
#include "operations/RunTally.h"

#include <QSet>
#include <algorithm>
#include <system_error>

namespace kiri::operations {

namespace {

namespace fs = std::filesystem;

const QString DeleteTitle = QStringLiteral("書庫ﾌｧｲﾙの削除");
const QString DoneTitle = QStringLiteral("ファイルの削除");
const QString CompletionFormat = QStringLiteral("%1個のファイルを削除しました。");
const QString DeleteVerb = QStringLiteral("削除");

qsizetype utf8Length(const QString& text) {
    return text.toUtf8().size();
}

// The names of a run's batch of `inBatch` that went, by its records (a name
// may take several members of one path), or all of them when it succeeded.
int deletedBy(const app::ArchiverRun& run, int inBatch) {
    // Records of 12 deleted members for a batch of 10 names give 10, so the total cannot exceed
    // the names sent.
    if (run.records) {
        return std::min(int(run.records->counts.deleted), inBatch);
    }
    return run.result == 0 ? inBatch : 0;
}

} // namespace

DeleteOperation::DeleteOperation(app::ArchiverLibrary& door, app::Settings& settings,
                                 OperationWindow& window, OperationPrompts& prompts,
                                 bool& archiveModified, app::MainWindowKind windowKind)
    : door_(door), settings_(settings), window_(window), prompts_(prompts),
      archiveModified_(archiveModified), windowKind_(windowKind) {
}

// Splits the members into commands by count and by size: 23 short names give commands with 10, 10
// and 3 members. The size is counted in UTF-8 bytes, as the command is later passed on in that
// encoding.
QStringList DeleteOperation::DeleteCommands(const QString& archiveArgument,
                                            const QStringList& members, qsizetype maxCommandBytes) {
    // The archive argument ends in a blank and every member follows its own
    // blank, so three blanks stand before the first member.
    const QString head = QStringLiteral("d -p ") + archiveArgument + u' ';
    const qsizetype headBytes = utf8Length(head);
    QStringList commands;
    QString batch;
    qsizetype batchBytes = 0;
    int count = 0;
    for (const QString& member : members) {
        const QString item = u' ' + contents::QuoteCommandPath(member);
        const qsizetype itemBytes = utf8Length(item);
        // A batch that would grow too long runs before this member.
        if (count > 0 && headBytes + batchBytes + itemBytes > maxCommandBytes) {
            // Reached only with a member already in the batch, so a name too long by itself still
            // runs alone and no command goes out without members.
            commands << head + batch;
            batch.clear();
            batchBytes = 0;
            count = 0;
        }
        batch += item;
        batchBytes += itemBytes;
        if (++count == BatchSize) {
            commands << head + batch;
            batch.clear();
            batchBytes = 0;
            count = 0;
        }
    }
    if (count > 0) {
        commands << head + batch;
    }
    return commands;
}

// The list gets the focus back on a refusal in the pull-down window, and after the deletion in the
// button-panel window.
void DeleteOperation::DeleteCommand() {
    const MessageAnswer answer =
        prompts_.Message(QStringLiteral("マークしたファイルを削除します"), DeleteTitle,
                         MessageIcon::Question, MessageButtons::OkCancel, true);
    if (answer != MessageAnswer::Ok) {
        if (windowKind_ == app::MainWindowKind::PullDownMenu) {
            window_.FocusList();
        }
        return;
    }
    DeleteEntries();
    if (windowKind_ == app::MainWindowKind::ButtonPanel) {
        window_.FocusList();
    }
}

// Serves both ways an archive can vanish: removed as a file here, or by the library after its last
// member. Pack stays on, while the commands that need entries go off.
void DeleteOperation::showArchiveGone() {
    contents::CommandStates states;
    states.unpack = states.erase = states.view = states.selectAll = states.sort = false;
    states.pack = true;
    window_.SetCommandStates(states);
    window_.ClearArchive();
    archiveModified_ = false;
}

bool DeleteOperation::deleteArchiveFile(DeleteOutcome& outcome) {
    const fs::path archive = ArchiveFile(window_);
    std::error_code error;
    fs::remove(archive, error);
    // A file that is already missing sets no error, so it counts as removed.
    if (error) {
        prompts_.Message(QStringLiteral("書庫ファイル'%1'を削除できません。\n%2")
                             .arg(PathText(archive), QString::fromStdString(error.message())),
                         DeleteTitle, MessageIcon::Stop, MessageButtons::Ok, true);
        return false;
    }
    outcome.WholeArchive = true;
    showArchiveGone();
    return true;
}

DeleteOutcome DeleteOperation::DeleteEntries() {
    DeleteOutcome outcome;
    QStringList members;
    // The paths are copied as text, so they stay usable after ListArchive has read the archive
    // anew.
    for (const contents::ArchiveEntry* entry : window_.MarkedEntries()) {
        members << entry->Path();
    }
    if (members.isEmpty()) {
        return outcome;
    }
    const fs::path archive = ArchiveFile(window_);
    if (IsReadOnlyFile(archive)) {
        prompts_.Message(QStringLiteral("書庫ファイルが読み込み専用のため、削除できません。\n") +
                             PathText(archive),
                         DeleteTitle, MessageIcon::Stop, MessageButtons::Ok, true);
        return outcome;
    }
    const int marked = int(members.size());
    // Marking each shown row is not enough: with more than one directory item the members are
    // deleted by runs and the file is not removed here.
    const bool everyEntry =
        members.size() == window_.ShownEntryCount() && window_.DirectoryItemCount() == 1;
    if (everyEntry) {
        if (!deleteArchiveFile(outcome)) {
            return outcome;
        }
        outcome.Deleted = marked;
        if (options_.ShowCompletionMessage()) {
            prompts_.Message(CompletionFormat.arg(marked), DoneTitle, MessageIcon::Information,
                             MessageButtons::Ok, true);
        }
        return outcome;
    }

    RunTally tally;
    // A name that would take other members along is not deleted at all.
    const QStringList listed = window_.ListedPaths();
    QStringList named;
    for (const QString& member : members) {
        if (NameReachesOtherMembers(member, listed)) {
            tally.FailedWith(member, AmbiguousNameReason());
        } else {
            named << member;
        }
    }
    int deletedByRuns = 0;
    bool runFailed = false;
    QString firstFailedMember;
    QString firstReason;
    for (const QString& command : DeleteCommands(ArchiveCommandArgument(window_), named)) {
        const app::ArchiverRun run = door_.run(app::ArchiveKind::Lzh, command.toStdString());
        ++outcome.Runs;
        // The split command holds d, -p and the archive before the members, so 13 parts mean 10
        // members and index 3 is the first of them.
        const int inBatch = int(contents::SplitCommandPaths(command).size()) - 3;
        deletedByRuns += deletedBy(run, inBatch);
        // A failed batch does not stop the ones after it unless the wait was given up; the first
        // failure's reason and member are kept for the report.
        if (run.result != 0 && !runFailed) {
            runFailed = true;
            firstReason = RunTally::Reason(run);
            firstFailedMember = contents::SplitCommandPaths(command).value(3);
        }
        if (run.gaveUpWaiting) {
            break; // the user left the archive to the other program
        }
    }

    // With no names sent there was no run, so a missing file is then not put down to the library.
    if (!named.isEmpty() && !fs::exists(archive) && !runFailed) {
        // The library removes an archive left without members: nothing to list.
        outcome.WholeArchive = true;
        outcome.Deleted = int(named.size());
        showArchiveGone();
    } else if (window_.ListArchive()) {
        // The new listing is the truth about what went.
        const QStringList after = window_.ListedPaths();
        const QSet<QString> remaining(after.begin(), after.end());
        for (const QString& member : members) {
            outcome.Deleted += remaining.contains(member) ? 0 : 1;
        }
    } else {
        outcome.Deleted = deletedByRuns;
    }
    tally.Done(outcome.Deleted);
    // With 12 names sent and 10 gone, the other 2 count as failed under the first failed member.
    // Names refused as ambiguous are already in the tally and are not added again.
    if (runFailed && outcome.Deleted < int(named.size())) {
        tally.FailedWith(firstFailedMember, firstReason, int(named.size()) - outcome.Deleted);
    }
    outcome.Failed = tally.FailedCount();
    tally.Report(prompts_, options_.ShowCompletionMessage(), CompletionFormat, DoneTitle,
                 DeleteVerb);
    return outcome;
}

} // namespace kiri::operations
