/*
 * Packs chosen files or a whole directory into the open archive. The command stores the dialog's
 * choices in the settings, runs one of two modes and lists the archive again when the mode
 * finished. File mode makes one library run per file, flushes them together at the end and only
 * then reports and offers to delete the originals. Directory mode leaves the choice of files to
 * the library in a single run. Both modes gather their results in a RunTally and end by marking a
 * new archive as modified.
 */
#include "operations/PackOperation.h"

#include "app/CommandPath.h"
#include "app/StoppableRunModes.h"
#include "operations/FileSnapshot.h"
#include "operations/RunTally.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace kiri::operations {

namespace {

namespace fs = std::filesystem;

const QString ProgramTitle = QStringLiteral("ｷﾘｺ");
const QString PackTitle = QStringLiteral("ファイルの圧縮");
const QString PackCaption = QStringLiteral("Lzhファイルの圧縮");
const QString CompletionFormat = QStringLiteral("%1個のファイルを圧縮しました。");
const QString PackVerb = QStringLiteral("圧縮");

} // namespace

PackOperation::PackOperation(app::ArchiverLibrary& door, app::Settings& settings,
                             OperationWindow& window, OperationPrompts& prompts,
                             bool& archiveModified, app::MainWindowKind windowKind)
    : door_(door), settings_(settings), window_(window), prompts_(prompts),
      archiveModified_(archiveModified), windowKind_(windowKind) {
}

void PackOperation::PackCommand() {
    // The default directory wins only when the option is on and a default is set; otherwise the
    // dialog starts where the last one ended.
    const QString start = options_.PackStartsInDefault() && !settings_.DefPack.isEmpty()
                              ? settings_.DefPack
                              : settings_.PackPath;
    const auto choice =
        prompts_.ChoosePackFiles(start, options_.FileListByDate(), options_.PackXOptionChecked());
    if (!choice) {
        window_.FocusList();
        return;
    }
    // This must be stored before PackFiles, because directory mode takes its directory from
    // PackPath and not from an argument.
    settings_.PackPath = choice->CurrentDir;
    settings_.DateFlag = choice->DateOrder ? 1 : 0;
    settings_.FileXFlag = choice->XOption ? 1 : 0;
    const PackOutcome outcome = PackFiles(choice->Paths, choice->DeleteFlag, choice->WholeDirFlag);
    // Finished means the mode ran to its end, not that files were packed: the list is read again
    // even when runs failed.
    if (outcome.Finished) {
        window_.ListArchive();
    }
    window_.FocusList();
}

PackOutcome PackOperation::PackFiles(const QStringList& files, bool deleteOption,
                                     bool directoryMode) {
    if (archiveIsReadOnly()) {
        return {};
    }
    return directoryMode ? packDirectoryMode() : packFileMode(files, deleteOption);
}

bool PackOperation::archiveIsReadOnly() {
    const fs::path archive = ArchiveFile(window_);
    // An archive that does not exist yet is not read-only by this test, so a new one can still be
    // created.
    if (!IsReadOnlyFile(archive)) {
        return false;
    }
    prompts_.Message(QStringLiteral("書庫ファイルが読み込み専用のため、圧縮できません。\n") +
                         PathText(archive),
                     PackTitle, MessageIcon::Stop, MessageButtons::Ok, true);
    return true;
}

void PackOperation::markNewArchiveModified() {
    // If no run succeeded there may be no file yet, and then there is nothing to mark.
    if (IsNewArchive(window_) && fs::exists(ArchiveFile(window_))) {
        archiveModified_ = true;
    }
}

PackOutcome PackOperation::packFileMode(const QStringList& files, bool deleteOption) {
    PackOutcome outcome;
    const fs::path archiveFile = ArchiveFile(window_);
    const QString archive = ArchiveCommandArgument(window_);
    auto progress = prompts_.OpenPackProgress();
    ProgressState state;
    state.Caption = PackCaption;
    state.ArchiveName = PathText(archiveFile);
    // The modes are held just for the runs and only when a stop button is offered; they are reset
    // before the messages below.
    std::optional<app::StoppableRunModes> modes;
    if (options_.OfferStopButton()) {
        modes.emplace(door_, app::StoppableRunModes::Operation::Packing);
        state.StopEnabled = true;
    }
    const QString switches =
        options_.PackWithPaths()
            ? (windowKind_ == app::MainWindowKind::PullDownMenu ? QStringLiteral("a -x ")
                                                                : QStringLiteral("a -x1 "))
            : QStringLiteral("a ");

    // The library reads and encodes the files ahead of the runs that add them.
    std::vector<fs::path> upcoming;
    upcoming.reserve(std::size_t(files.size()));
    for (const QString& file : files) {
        upcoming.push_back(FilesystemPath(file));
    }
    door_.prefetchLhaAdditions(upcoming);
    // The destructor ends the read-ahead on every way out of this function, an exception included.
    const struct PrefetchEnd {
        app::ArchiverLibrary& door;
        ~PrefetchEnd() { door.endLhaAdditions(); }
    } prefetchEnd{door_};

    // The runs' flushes are made once, when the last run is over.
    door_.deferLhaDurability();

    RunTally tally;
    QStringList packed;
    bool stopped = false;
    const qsizetype count = files.size();
    // The switches and the archive are the same for every file, so they are joined once and the
    // loop adds the quoted path.
    const std::string prefix = (switches + archive + u' ').toStdString();
    for (qsizetype j = 0; j < count; ++j) {
        const QString& file = files[j];
        state.CurrentFile = file;
        // The bar shows the file about to run: four files give 25, 50, 75 and 100. A single file
        // gets 50, since the formula would show 100 before it had started.
        state.Percent = count == 1 ? 50 : int((j + 1) * 100 / count);
        progress->Push(state);
        // Asked after the push and before the run, so the file just shown is not packed; earlier
        // runs are not undone.
        if (progress->StopRequested()) {
            stopped = true;
            break;
        }
        const app::ArchiverRun run = door_.run(
            app::ArchiveKind::Lzh, prefix + contents::QuoteCommandPathUtf8(file.toStdString()), {},
            progress->InputWindow());
        ++outcome.Runs;
        // The count covers this file and those after it: giving up at j = 2 of 5 files records 3
        // failures.
        if (run.gaveUpWaiting) {
            // The user gave the archive up to the other program: this file
            // and the rest are not packed, and not asked about one by one.
            tally.FailedWith(QFileInfo(file).fileName(), RunTally::Reason(run), int(count - j));
            break;
        }
        if (run.result != 0) {
            tally.Failed(QFileInfo(file).fileName(), run);
        } else if (RunTally::Added(run) > 0) {
            // A run that succeeds but adds nothing is neither done nor failed, and its file stays
            // out of the deletion below.
            tally.Done();
            packed << file;
        }
    }

    // The flush has to come before the deletion question, because its failure decides whether the
    // originals may go.
    const std::string durability = door_.makeLhaDurable();
    if (!durability.empty()) {
        // What the runs added may be lost: none of it is counted as packed.
        const int lost = std::max(tally.DoneCount(), 1);
        // Three files done become three failures; with none done the count is still 1, so the
        // failed flush is reported. Emptying the packed list then suppresses the deletion
        // question.
        tally = RunTally();
        tally.FailedWith(PathText(archiveFile), RunTally::Reason(durability), lost);
        packed.clear();
    }
    if (!stopped) {
        state.Percent = 100;
        progress->Push(state);
    }
    // The progress window is closed before the report and the question appear.
    progress.reset();
    modes.reset();
    outcome.Packed = tally.DoneCount();
    outcome.Failed = tally.FailedCount();
    tally.Report(prompts_, !stopped && options_.ShowCompletionMessage(), CompletionFormat,
                 PackTitle, PackVerb);
    if (!stopped && deleteOption && !packed.isEmpty()) {
        const auto answer =
            prompts_.Message(QStringLiteral("圧縮したファイルを削除します。"), PackTitle,
                             MessageIcon::Question, MessageButtons::OkCancel, true);
        if (answer == MessageAnswer::Ok) {
            // Only what really went into the archive: a file that failed is kept.
            for (const QString& file : packed) {
                QFile::remove(file);
            }
        }
    }
    // This is done after a stop as well, since files packed before it have already changed the
    // archive.
    markNewArchiveModified();
    outcome.Finished = !stopped;
    return outcome;
}

// Links to directories do not count, and a directory that cannot be opened counts as having no
// subdirectories.
bool PackOperation::HasSubdirectory(const QString& directory) {
    std::error_code error;
    for (fs::directory_iterator it(FilesystemPath(directory), error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error)) {
            return true;
        }
    }
    return false;
}

PackOperation::DirectoryCommand
PackOperation::DirectoryModeCommand(const QString& archiveArgument, const QString& packPath,
                                    bool pathFlag, bool recursive, app::MainWindowKind windowKind) {
    const bool menu = windowKind == app::MainWindowKind::PullDownMenu;
    // The pieces join into one switch: a recursive run from the pull-down menu window gives "u
    // -r2x1 ", a flat one from the button panel "u -r0x ".
    QString switches = recursive ? QStringLiteral("u -r2x") : QStringLiteral("u -r0x");
    switches += menu ? QStringLiteral("1 ") : QStringLiteral(" ");
    if (!pathFlag) {
        // No names: the library takes the files of its working directory.
        return {switches + archiveArgument, packPath};
    }
    if (recursive) {
        return {switches + archiveArgument + u' ' + contents::QuoteCommandPath(packPath), {}};
    }
    const QString pattern =
        packPath + (packPath.endsWith(u'/') ? QStringLiteral("*.*") : QStringLiteral("/*.*"));
    return {switches + archiveArgument + u' ' + contents::QuoteCommandPath(pattern), {}};
}

PackOutcome PackOperation::packDirectoryMode() {
    PackOutcome outcome;
    const QString directory = settings_.PackPath;
    bool recursive = false;
    if (HasSubdirectory(directory)) {
        recursive = prompts_.Message(QStringLiteral("指定ディレクトリの下にサブディレクトリがあり"
                                                    "ます。\n下位ディレクトリも圧縮しますか？"),
                                     QStringLiteral("ﾌｧｲﾙの圧縮"), MessageIcon::Information,
                                     MessageButtons::YesNo, false) == MessageAnswer::Yes;
    }
    auto wait = prompts_.OpenWaitWindow();
    wait->Show(PackCaption, QStringLiteral("サブディレクトリを圧縮しています。\n"
                                           "しばらくお待ちください。"));
    const DirectoryCommand command =
        DirectoryModeCommand(ArchiveCommandArgument(window_), directory,
                             options_.PackDirectoryWithAbsolutePaths(), recursive, windowKind_);
    // A working directory is set only when the command names no files. It must be enterable, which
    // takes execute permission; otherwise no run is made and Finished is not set.
    if (!command.workingDirectory.isEmpty()) {
        const QFileInfo info(command.workingDirectory);
        if (!info.isDir() || !info.isExecutable()) {
            prompts_.Message(QStringLiteral("ディレクトリを変更できません！"), ProgramTitle,
                             MessageIcon::Stop, MessageButtons::Ok, false);
            return outcome;
        }
    }
    const app::ArchiverRun run = door_.run(app::ArchiveKind::Lzh, command.command.toStdString(),
                                           FilesystemPath(command.workingDirectory));
    wait.reset();
    outcome.Runs = 1;
    RunTally tally;
    if (run.result != 0) {
        tally.Failed(QDir(directory).dirName(), run);
    } else {
        // The whole directory counts as one, so Packed is at most 1 here, however many files went
        // in.
        tally.Done();
    }
    // The directory mode never had a completion message; a failure shows.
    tally.Report(prompts_, false, CompletionFormat, PackTitle, PackVerb);
    outcome.Packed = tally.DoneCount();
    outcome.Failed = tally.FailedCount();
    markNewArchiveModified();
    outcome.Finished = true;
    return outcome;
}

} // namespace kiri::operations
