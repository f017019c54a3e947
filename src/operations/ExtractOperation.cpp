/*
 * Extracts the marked entries of an LZH or ZIP archive, one library run per entry. ExtractCommand
 * picks the destination and checks the free space, then hands over to ExtractEntries, which drives
 * the progress window and the command states around the loop. For an LZH entry the overwrite
 * policy is settled first and turned into switches; ZIP entries run without a question. A run can
 * succeed without writing, so the expected file is compared before and after when there are no
 * records. Results gather in one tally, reported after the progress window is gone.
 */
#include "operations/ExtractOperation.h"

#include "app/CommandPath.h"
#include "app/StoppableRunModes.h"
#include "operations/FileSnapshot.h"
#include "operations/MemberNames.h"
#include "operations/RunTally.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <system_error>

namespace kiri::operations {

namespace {

namespace fs = std::filesystem;

const QString ProgramTitle = QStringLiteral("ｷﾘｺ");
const QString ExtractTitle = QStringLiteral("ファイルの解凍");
const QString CompletionFormat = QStringLiteral("%1個のファイルを解凍しました。");
const QString ExtractVerb = QStringLiteral("解凍");

QString withSlash(const QString& directory) {
    return directory.endsWith(u'/') ? directory : directory + u'/';
}

// The directory part of a member's true path with its "/", without a leading
// "/" (extraction never writes above its target); empty at the top level.
QString memberDirectory(const contents::ArchiveEntry& entry) {
    QString path = entry.Path();
    while (path.startsWith(u'/')) {
        path.remove(0, 1);
    }
    // docs/a/b.txt gives docs/a/, while b.txt has no slash and gives an empty result.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash > 0 ? path.left(slash + 1) : QString();
}

// Whether a run that succeeded wrote its member: its records say. A run
// without them (a ZIP module bound the old way) is judged by the file it was
// to write, or `writesElsewhere` when it writes a free name of its own.
bool extractedByRun(const app::ArchiverRun& run, const FileSnapshot& before,
                    const fs::path& expected, bool writesElsewhere = false) {
    if (run.records) {
        return run.records->counts.extracted > 0;
    }
    return FileSnapshot::Of(expected).WrittenSince(before) || writesElsewhere;
}

} // namespace

ExtractOperation::ExtractOperation(app::ArchiverLibrary& door, app::Settings& settings,
                                   OperationWindow& window, OperationPrompts& prompts,
                                   app::MainWindowKind windowKind, FreeSpaceQuery freeSpace)
    : door_(door), settings_(settings), window_(window), prompts_(prompts), windowKind_(windowKind),
      freeSpace_(std::move(freeSpace)) {
}

// Policies 1 and 2 are fixed and win over the later arguments. Otherwise overwriteAll comes before
// answer. The strings end in a blank because the archive argument follows directly; an empty
// string means that the entry is not to be extracted.
QString ExtractOperation::LzhSwitches(int mOption, bool xOption, bool overwriteAll,
                                      OverwriteAnswer answer) {
    if (mOption == 1) {
        return xOption ? QStringLiteral("e -p -x1m1 ") : QStringLiteral("e -m1 -p ");
    }
    if (mOption == 2) {
        return xOption ? QStringLiteral("e -p -x1m2 ") : QStringLiteral("e -m2 -p ");
    }
    // Any other value asks, as 0 does.
    if (overwriteAll) {
        return xOption ? QStringLiteral("e -c1 -m1 -p -x1 ") : QStringLiteral("e -c1 -m1 -p ");
    }
    switch (answer) {
    case NoExistingFile:
        return xOption ? QStringLiteral("e -m0 -x1 -p ") : QStringLiteral("e -m0 -p ");
    case OverwriteYes:
    case OverwriteAll:
        return xOption ? QStringLiteral("e -c1 -m1 -x1 -p ") : QStringLiteral("e -c1 -m1 -p ");
    case OverwriteRename:
        // Extracted without its directories into the work directory, then copied.
        return QStringLiteral("e -c1 -m1 -p ");
    case OverwriteNo:
    case OverwriteCancel:
        break;
    }
    return {};
}

// The numbers are padded on the left to seven places, so 1234 gets three blanks; longer ones are
// not cut. The destination is joined on and not passed through arg, so a %1 in it stays as it is.
QString ExtractOperation::FreeSpaceMessage(qint64 needed, qint64 free, const QString& destination) {
    // The old message upper-cased its paths; paths keep their case here.
    return QStringLiteral("解凍ファイルサイズ：%1ﾊﾞｲﾄ\n").arg(needed, 7) +
           QStringLiteral("解凍先の空き容量　：%1ﾊﾞｲﾄ\n\n").arg(free, 7) +
           QStringLiteral("指定ドライブ") + destination +
           QStringLiteral("に空きスペースがありません");
}

std::optional<qint64> ExtractOperation::VolumeFreeSpace(const QString& directory) {
    QFileInfo existing(directory);
    // A destination that does not exist yet is made on its parent's volume.
    while (!existing.exists()) {
        // For /data/new/sub with just /data present, the loop ends at /data. The root is its own
        // parent, so the comparison below keeps the climb from going on forever.
        const QString parent = existing.absolutePath();
        if (parent == existing.absoluteFilePath()) {
            return std::nullopt;
        }
        existing = QFileInfo(parent);
    }
    const QStorageInfo volume(existing.absoluteFilePath());
    if (!volume.isValid() || !volume.isReady()) {
        return std::nullopt;
    }
    return volume.bytesAvailable();
}

QString ExtractOperation::ArchiveDirectory() const {
    const QString archive = PathText(ArchiveFile(window_));
    const qsizetype slash = archive.lastIndexOf(u'/');
    // Covers an archive in the root, such as /a.lzh with its slash at 0, and a path without a
    // slash. /data/a.lzh goes on and gives /data.
    if (slash <= 0) {
        return QStringLiteral("/");
    }
    return archive.left(slash);
}

// The destination comes from the first rule that applies: beside the archive, the default
// directory if asking is off and one is set, or the user's choice. The start directory matters
// only for that question.
void ExtractOperation::ExtractCommand() {
    const QString archiveDirectory = ArchiveDirectory();
    const QString start = options_.ExtractStartsInDefault()       ? settings_.DefDir
                          : options_.ExtractStartsBesideArchive() ? archiveDirectory
                                                                  : settings_.DirPath;
    QString destination;
    if (options_.ExtractBesideArchive()) {
        destination = archiveDirectory;
    } else if (!options_.AskExtractDirectory() && !settings_.DefDir.isEmpty()) {
        destination = settings_.DefDir;
    } else {
        const auto choice =
            prompts_.ChooseExtractDirectory(start, options_.ExtractWithDirectories());
        if (!choice) {
            window_.FocusList();
            return;
        }
        destination = choice->Directory;
        // A cancelled question has returned by now, so the stored directory and flag change only
        // on a real choice.
        settings_.DirPath = destination;
        settings_.DirXFlag = choice->XOption ? 1 : 0;
    }

    qint64 needed = 0;
    for (const contents::ArchiveEntry* entry : window_.MarkedEntries()) {
        needed += entry->Size();
    }
    // When the volume cannot be asked, the runs themselves report a full disk.
    const std::optional<qint64> free = freeSpace_ ? freeSpace_(destination) : std::nullopt;
    // An exact fit is let through. Without a query function free is empty and the check is
    // skipped.
    if (free && needed > *free) {
        prompts_.Message(FreeSpaceMessage(needed, *free, destination), ProgramTitle,
                         MessageIcon::Warning, MessageButtons::Ok, true);
    } else {
        ExtractEntries(destination);
    }
    window_.FocusList();
}

ExtractOutcome ExtractOperation::ExtractEntries(const QString& received) {
    ExtractOutcome outcome;
    const bool zip = window_.ArchiveKind() == app::ArchiveKind::Zip;
    const QString archive = ArchiveCommandArgument(window_);
    listed_ = window_.ListedPaths();
    // Copies of the marked entries: the list may change under a long run.
    std::vector<contents::ArchiveEntry> marked;
    for (const contents::ArchiveEntry* entry : window_.MarkedEntries()) {
        marked.push_back(*entry);
    }

    auto progress = prompts_.OpenExtractProgress();
    ProgressState state;
    state.Caption = zip ? QStringLiteral("ZIPファイルの解凍") : QStringLiteral("LZHファイルの解凍");
    state.ArchiveName = PathText(ArchiveFile(window_));
    state.Destination = received;
    const QString destination = withSlash(received);

    const bool stoppable = options_.OfferStopButton() && !zip;
    std::optional<app::StoppableRunModes> modes;
    if (stoppable) {
        // The run modes stay in force until modes.reset() after the loop. The window's commands
        // and Esc are switched off for that time, so that they do not interfere with the runs.
        modes.emplace(door_, app::StoppableRunModes::Operation::Extraction);
        state.StopEnabled = true;
        contents::CommandStates off;
        off.unpack = off.pack = off.erase = off.view = off.selectAll = off.sort = false;
        window_.SetCommandStates(off);
        window_.SetOpenAndEndEnabled(false);
        window_.SetEscapeCloses(false);
    } else {
        window_.SetEscapeCloses(true);
    }

    RunTally tally;
    bool overwriteAll = false;
    const qsizetype count = qsizetype(marked.size());
    for (qsizetype k = 1; k <= count; ++k) {
        const contents::ArchiveEntry& entry = marked[std::size_t(k - 1)];
        state.CurrentFile = contents::EntryFileName(entry);
        // Set before the entry is extracted: 4 entries show 25, 50, 75 and 100, while a single
        // entry shows 50, so that the bar is not full before its work has begun.
        state.Percent = count == 1 ? 50 : int(k * 100 / count);
        progress->Push(state);
        // Asked once per entry, before its run; what was extracted earlier stays and is still
        // counted.
        if (progress->StopRequested()) {
            outcome.Ending = ExtractOutcome::End::Stopped;
            break;
        }
        if (zip) {
            extractZipEntry(entry, destination, archive, tally);
            continue;
        }
        bool cancelled = false;
        extractLzhEntry(entry, destination, archive, overwriteAll, *progress, state, outcome, tally,
                        cancelled);
        if (cancelled) {
            outcome.Ending = ExtractOutcome::End::Cancelled;
            break;
        }
    }

    if (outcome.Ending == ExtractOutcome::End::Finished) {
        state.Percent = 100;
        progress->Push(state);
    }
    // The window and the run modes are released before the report, which may put up messages and
    // wait for the user.
    progress.reset();
    modes.reset();
    outcome.Extracted = tally.DoneCount();
    outcome.Failed = tally.FailedCount();
    if (outcome.Ending == ExtractOutcome::End::Finished) {
        // ZIP extractions never had a completion message; their failures show.
        tally.Report(prompts_, options_.ShowCompletionMessage() && !zip, CompletionFormat,
                     ExtractTitle, ExtractVerb);
    } else if (tally.FailedCount() > 0) {
        // After a stop or a cancel just the failures are reported, without a completion message.
        tally.Report(prompts_, false, CompletionFormat, ExtractTitle, ExtractVerb);
    }

    contents::CommandStates ended;
    ended.unpack = ended.view = ended.selectAll = ended.sort = true;
    // Pack and erase are turned on only for LZH archives.
    if (!zip) {
        ended.pack = ended.erase = true;
    }
    window_.SetCommandStates(ended);
    window_.SetOpenAndEndEnabled(true);
    window_.SetEscapeCloses(true);
    return outcome;
}

// Handles one LZH entry from the overwrite question to the count. overwriteAll carries an answer
// of "all" over to later entries, and cancelled tells the loop to end, while a plain false means
// that this entry was not extracted. A name that reaches other members is refused before the
// question.
bool ExtractOperation::extractLzhEntry(const contents::ArchiveEntry& entry,
                                       const QString& destination, const QString& archive,
                                       bool& overwriteAll, ProgressWindow& progress,
                                       ProgressState& state, ExtractOutcome& outcome,
                                       RunTally& tally, bool& cancelled) {
    const bool xOption = options_.ExtractWithDirectories();
    const QString fileName = contents::EntryFileName(entry);
    if (NameReachesOtherMembers(entry.Path(), listed_)) {
        // It would bring other members along and overwrite files without a question.
        tally.FailedWith(fileName, AmbiguousNameReason());
        return false;
    }
    const QString checkDirectory = OverwriteCheckDirectory(destination, entry, settings_);

    OverwriteDecision decision;
    const bool asks = settings_.mOption != 1 && settings_.mOption != 2 && !overwriteAll;
    if (asks) {
        decision = AskOverwrite(entry, checkDirectory, prompts_);
        progress.Push(state);
        if (decision.Answer == OverwriteCancel) {
            cancelled = true;
            return false;
        }
        if (decision.Answer == OverwriteAll) {
            overwriteAll = true;
        }
        if (decision.Answer == OverwriteRename && xOption &&
            windowKind_ == app::MainWindowKind::PullDownMenu) {
            state.CurrentFile = decision.NewName;
            progress.Push(state);
        }
    }
    const bool rename = asks && decision.Answer == OverwriteRename;
    // On the entry where the user answers "all", asks is still true and the answer picks the
    // switches; from the next entry on overwriteAll does.
    const QString switches =
        LzhSwitches(settings_.mOption, xOption, overwriteAll && !asks, decision.Answer);
    if (switches.isEmpty()) {
        return false; // "no": this entry is passed over
    }

    const fs::path workDirectory = window_.WorkDirectory();
    // A renamed entry takes a detour: docs/a.txt with the new name b.txt is written as a.txt in
    // the work directory, copied to b.txt in the check directory, and then removed from the work
    // directory.
    const QString target = rename ? withSlash(PathText(workDirectory)) : destination;
    const QString command = switches + archive + u' ' + contents::QuoteCommandPath(target) + u' ' +
                            contents::QuoteCommandPath(entry.Path());
    // Where the run puts the member: with -x1 below its directories.
    const bool keepsPaths = switches.contains(QStringLiteral("-x1"));
    // The search for -x1 also matches -x1m1 and -x1m2. If this path differed from where the run
    // writes, a written file would look skipped when there are no records.
    const fs::path expected = FilesystemPath(
        rename ? target + fileName : (keepsPaths ? checkDirectory : destination) + fileName);
    // Must be taken before the run, as the state afterwards is compared with it.
    const FileSnapshot before = FileSnapshot::Of(expected);

    const app::ArchiverRun run =
        door_.run(app::ArchiveKind::Lzh, command.toStdString(), {}, progress.InputWindow());
    ++outcome.Runs;
    if (run.result != 0) {
        tally.Failed(fileName, run);
        return false;
    }
    // -m2 writes a free name of its own when the name is taken.
    if (!extractedByRun(run, before, expected, settings_.mOption == 2 && before.Exists())) {
        // Counted neither as done nor as failed.
        return false; // skipped by the library's policy (-m1: not newer)
    }
    if (rename) {
        const fs::path final = FilesystemPath(checkDirectory + decision.NewName);
        const QString failure = ReplaceWithCopy(expected, final);
        std::error_code ignored;
        // The work copy goes whether or not the copying succeeded, and an error in removing it
        // does not spoil the extraction.
        fs::remove(expected, ignored);
        if (!failure.isEmpty()) {
            tally.FailedWith(decision.NewName, failure);
            return false;
        }
    }
    tally.Done();
    return true;
}

// The file is expected directly in the directory given to the run, so the member's own directories
// are created here and joined to the target. For docs/a.txt and the destination /out/ the target
// is /out/docs/ with directories kept and /out/ without.
void ExtractOperation::extractZipEntry(const contents::ArchiveEntry& entry,
                                       const QString& destination, const QString& archive,
                                       RunTally& tally) {
    const QString directory = memberDirectory(entry);
    QString target = destination;
    if (!directory.isEmpty() && options_.ExtractWithDirectories()) {
        target = destination + directory;
        // A failure shows in the run that follows.
        QDir().mkpath(target);
    }
    const QString fileName = contents::EntryFileName(entry);
    const QString command = QStringLiteral(" -xv -o -j ") + archive + u' ' +
                            contents::QuoteCommandPath(target) + u' ' +
                            contents::QuoteCommandPath(entry.Path());
    const fs::path expected = FilesystemPath(target + fileName);
    const FileSnapshot before = FileSnapshot::Of(expected);
    const app::ArchiverRun run = door_.run(app::ArchiveKind::Zip, command.toStdString());
    if (run.result != 0) {
        tally.Failed(fileName, run);
        return;
    }
    // A run that succeeds without writing its file is left out of both counts.
    if (extractedByRun(run, before, expected)) {
        tally.Done();
    }
}

} // namespace kiri::operations
