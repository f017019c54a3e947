/*
 * Opens an archive, has it listed and keeps the window in step with the result. A path first sets
 * archivePath_ and kind_; ListArchive then takes a prefetched listing or runs the library, and
 * hands the parsed entries to store_. The model holds pointers to the store's entries, chosen by
 * directory and sorted by the settings, and the selection over the model drives the marked totals
 * and the command states. Because of those pointers, rows must not be used once the store's
 * contents are replaced or cleared.
 */
#include "contents/ContentsList.h"

#include "app/CommandPath.h"
#include "app/LibraryReason.h"
#include "app/WorkDirectory.h"
#include "contents/EntrySorter.h"
#include "contents/ListingParser.h"
#include "contents/ListingPrefetch.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace kiri::contents {

namespace {

const QString ZipMissingText = QStringLiteral("UnZip.DLLが組み込まれていません!");
const QString ProgramTitle = QStringLiteral("ｷﾘｺ");

// Why a listing run failed, in Japanese: its records' first failure, or
// the first line of the text of a run without records (a ZIP module bound
// the old way).
QString failureReason(const app::ArchiverRun& run) {
    const std::string& line = run.records ? run.records->FirstFailureLine() : run.output;
    const QString text = QString::fromUtf8(line.data(), qsizetype(line.size())).trimmed();
    // Only the first line is passed on, cut to 300 characters after translation.
    return app::LibraryReason::Japanese(text.section(u'\n', 0, 0).trimmed()).left(300);
}

// What the library found wrong with an archive it still listed, a line each.
QString damageText(const QString& archivePath, const std::vector<std::string>& warnings) {
    QString text =
        QStringLiteral("書庫ファイル'%1'は壊れています。読み取れた部分だけを表示します。")
            .arg(archivePath);
    constexpr std::size_t shownLines = 5;
    for (std::size_t i = 0; i < warnings.size() && i < shownLines; ++i) {
        text += u'\n' + app::LibraryReason::Japanese(warnings[i]).left(300);
    }
    // With 8 warnings, five are written out and the last line counts the other 3.
    if (warnings.size() > shownLines) {
        text += QStringLiteral("\nほか%1件").arg(warnings.size() - shownLines);
    }
    return text;
}

} // namespace

ContentsList::ContentsList(app::ArchiverLibrary& door, app::Settings& settings,
                           ContentsWindow& window, std::filesystem::path workDirectory)
    : door_(door), settings_(settings), window_(window), workDirectory_(std::move(workDirectory)),
      selection_(&model_) {
    // selection_ is also the context object, so the connection ends when the selection model is
    // destroyed.
    QObject::connect(&selection_, &QItemSelectionModel::selectionChanged, &selection_,
                     [this] { UpdateMarkedTotals(); });
}

std::optional<app::ArchiveKind> ContentsList::ArchiveOfName(const QString& path) {
    // The extension is the file name's last one, so "a.b/x.zip" and
    // "backup.2024.zip" are ZIP archives too.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) {
        return std::nullopt;
    }
    const QString extension = name.mid(dot + 1);
    if (extension.compare(u"zip", Qt::CaseInsensitive) == 0) {
        return app::ArchiveKind::Zip;
    }
    if (extension.compare(u"lzh", Qt::CaseInsensitive) == 0 ||
        extension.compare(u"lha", Qt::CaseInsensitive) == 0) {
        return app::ArchiveKind::Lzh;
    }
    return std::nullopt;
}

app::ArchiveKind ContentsList::KindOfPath(const QString& path) {
    // A name with no extension or an unknown one counts as LZH, so callers skip the check for the
    // ZIP library.
    return ArchiveOfName(path).value_or(app::ArchiveKind::Lzh);
}

QString ContentsList::CaptionFor(const QString& path) {
    return QStringLiteral(" ｷﾘｺ 《") + path + QStringLiteral("》");
}

QString ContentsList::ArchiveTotalsText(qsizetype count, qint64 bytes) {
    return QStringLiteral("%1 file(s), %2 bytes ").arg(count).arg(bytes);
}

QString ContentsList::MarkedTotalsText(qsizetype count, qint64 bytes) {
    return QStringLiteral("選択 %1 file(s), %2 bytes").arg(count).arg(bytes);
}

CommandStates ContentsList::listedNothingMarked() const {
    CommandStates states;
    states.unpack = false;
    states.erase = false;
    states.view = false;
    states.selectAll = true;
    states.sort = true;
    // For ZIP the field stays empty, which leaves the pack command as the opening code set it.
    if (kind_ == app::ArchiveKind::Lzh) {
        states.pack = true;
    }
    return states;
}

CommandStates ContentsList::marksChanged(bool anyMarked) const {
    CommandStates states;
    states.unpack = anyMarked;
    states.view = anyMarked;
    // For ZIP erase is left out, so marking lines does not enable it after a listing has switched
    // it off.
    if (kind_ == app::ArchiveKind::Lzh) {
        states.erase = anyMarked;
    }
    return states;
}

void ContentsList::setArchive(const QString& path, app::ArchiveKind kind) {
    archivePath_ = path;
    kind_ = kind;
}

std::string ContentsList::ListingCommand(const QString& argument, app::ArchiveKind kind) {
    // The argument comes from CommandArgument, already quoted and with a trailing blank; a.lzh
    // gives "l -x a.lzh ".
    return ((kind == app::ArchiveKind::Zip ? QStringLiteral("-lv ") : QStringLiteral("l -x ")) +
            argument)
        .toStdString();
}

QString ContentsList::CommandLinePath(const QString& path) {
    return QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
}

// Uses kind_ for both the command and the parser, so setArchive has to come first. Returns false
// after the failure has been shown and the list emptied.
bool ContentsList::ListArchive(const QString& path) {
    const QString listed = path == NewArchiveName
                               ? QString::fromStdString((workDirectory_ / "newfile.lzh").string())
                               : path;
    app::ArchiverRun run;
    ListingResult result;
    // An earlier presorted order points into the listing about to be replaced, so it is dropped
    // before anything else can use it.
    presorted_ = {};
    ListingPrefetch::SortedEntries sorted;
    // A listing offered for this path and kind saves the library run here. It may bring a sorted
    // order too, which stays local until the store has taken over the entries.
    if (auto prefetch = ListingPrefetch::TakeOffered(listed, kind_)) {
        auto outcome = prefetch->Take();
        run = std::move(outcome.run);
        result = std::move(outcome.result);
        sorted = std::move(outcome.sorted);
    } else {
        const QString argument = CommandArgument(listed);
        run = door_.run(kind_, ListingCommand(argument, kind_));
        result = ParseListing(run, kind_, argument);
    }
    if (!result.ok) {
        QString message = result.message;
        // The library's own reason is added only when the run itself reported failure; otherwise
        // the parser's message stands alone.
        if (run.result != 0) {
            const QString reason = failureReason(run);
            if (!reason.isEmpty()) {
                message += u'\n' + reason;
            }
        }
        listingFailed(message);
        return false;
    }

    window_.setBusy(true);
    store_.Replace(std::move(result.listing));
    // Its pointers came along with the entries' vector.
    presorted_ = std::move(sorted);
    window_.setDirectoryItems(store_.Directories());
    window_.setListExtent(store_.LongestLine());
    window_.setCommandStates(listedNothingMarked());
    if (!path.contains(NewArchiveName)) {
        window_.setCaption(CaptionFor(path));
    }
    window_.setMarkedTotals(MarkedTotalsText(0, 0));
    if (options_.ShowBySubdirectory()) {
        // ShowDirectoryEntries returns early when the directory equals the filter. Without
        // clearing it, a new archive whose first directory has the same name as the one shown
        // before would not fill the list.
        directoryFilter_.clear();
        if (!store_.Directories().isEmpty()) {
            window_.selectDirectoryItem(0);
            ShowDirectoryEntries(0, store_.Directories().first());
        }
    } else {
        ShowAllEntries();
    }
    window_.focusList();
    // Marking has to follow the filling of the list, since it selects the rows the model holds at
    // that moment.
    if (options_.MarkAllAfterReading()) {
        MarkAllEntries();
    }
    window_.setBusy(false);
    // A damaged archive still counts as listed: the warning comes after the readable entries are
    // in place and the busy state is off.
    if (!run.warnings.empty()) {
        window_.showWarning(damageText(listed, run.warnings), ProgramTitle);
    }
    return true;
}

void ContentsList::listingFailed(const QString& message) {
    window_.showError(message, ListingFailureTitle());
    CommandStates states;
    states.unpack = false;
    states.erase = false;
    states.view = false;
    states.selectAll = false;
    states.sort = false;
    window_.setCommandStates(states);
    // Falling back to the new-archive name and LZH keeps later commands from addressing the
    // archive that failed.
    archivePath_ = NewArchiveName;
    kind_ = app::ArchiveKind::Lzh;
    // The lines of the archive before are not this archive's: the store and
    // the directory box go with the list, so no later refill shows them.
    Clear();
    window_.setCaption(ProgramTitle);
}

void ContentsList::Clear() {
    presorted_ = {};
    // The model is emptied before the store because its rows point at the store's entries.
    model_.clear();
    store_.Clear();
    directoryFilter_.clear();
    window_.setDirectoryItems({});
    window_.setListExtent({});
    window_.setArchiveTotals(ArchiveTotalsText(0, 0));
    window_.setMarkedTotals(MarkedTotalsText(0, 0));
}

// Puts a set of entries into the model; `sorted` says they already have the order of the settings.
// The rows count as unmarked, so totals and command states are reset here as well.
void ContentsList::showEntries(std::vector<const ArchiveEntry*> entries, bool sorted) {
    window_.setBusy(true);
    const qint64 bytes = EntryStore::TotalBytes(entries);
    // Count and bytes are taken before the vector is moved into the model.
    const qsizetype count = qsizetype(entries.size());
    if (!sorted && settings_.Sort1 != NoSort) {
        SortEntries(entries, settings_.Sort1, settings_.Sort2);
    }
    model_.setEntries(std::move(entries));
    window_.setArchiveTotals(ArchiveTotalsText(count, bytes));
    window_.setMarkedTotals(MarkedTotalsText(0, 0));
    window_.setCommandStates(listedNothingMarked());
    window_.focusList();
    window_.setBusy(false);
}

void ContentsList::ShowAllEntries() {
    // The exchange takes the presorted order out, so it serves one call at most.
    ListingPrefetch::SortedEntries presorted = std::exchange(presorted_, {});
    // It is used only if it matches both sort settings and covers the whole store. An order made
    // for kind 0, direction 0 is discarded when the settings now say 2 and 1, and the entries are
    // sorted afresh.
    if (presorted.kind == settings_.Sort1 && presorted.direction == settings_.Sort2 &&
        qsizetype(presorted.entries.size()) == store_.EntryCount()) {
        showEntries(std::move(presorted.entries), true);
        return;
    }
    showEntries(store_.AllEntries());
}

void ContentsList::ShowFirstDirectory() {
    directoryFilter_.clear();
    if (store_.Directories().isEmpty()) {
        return;
    }
    window_.selectDirectoryItem(0);
    ShowDirectoryEntries(0, store_.Directories().first());
}

void ContentsList::ShowDirectoryEntries(int index, const QString& directory) {
    // Choosing the directory already shown only returns the focus, which keeps the marks and
    // avoids a refill.
    if (index < 0 || directory == directoryFilter_) {
        window_.focusList();
        return;
    }
    directoryFilter_ = directory;
    showEntries(store_.DirectoryEntries(directory));
}

qsizetype ContentsList::MarkedCount() const {
    qsizetype count = 0;
    for (const QItemSelectionRange& range : selection_.selection()) {
        // Adds up range heights without building a row list: rows 0 to 4 and row 7 give 5 + 1 = 6.
        count += range.height();
    }
    return count;
}

std::vector<const ArchiveEntry*> ContentsList::MarkedEntries() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selection_.selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            rows.push_back(row);
        }
    }
    // Ranges need not come in row order: 7 to 8 followed by 2 to 3 becomes 2, 3, 7, 8. Sorting
    // also brings equal rows together, as unique needs, so no entry is counted twice.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<const ArchiveEntry*> marked;
    marked.reserve(rows.size());
    for (int row : rows) {
        marked.push_back(&model_.entryAt(row));
    }
    return marked;
}

void ContentsList::UpdateMarkedTotals() {
    const auto marked = MarkedEntries();
    window_.setMarkedTotals(
        MarkedTotalsText(qsizetype(marked.size()), EntryStore::TotalBytes(marked)));
    window_.setCommandStates(marksChanged(!marked.empty()));
}

void ContentsList::MarkAllEntries() {
    const int rows = model_.rowCount();
    if (rows > 0) {
        const QItemSelection all(model_.index(0), model_.index(rows - 1));
        // Marks are only ever added here: select, never toggle. The view
        // hears of the change and repaints the lines.
        selection_.select(all, QItemSelectionModel::Select);
    }
    window_.setCommandStates(marksChanged(true));
    // Called directly because selecting rows that are already marked emits no change. It also
    // corrects the states set just above: in an empty list the commands end up disabled.
    UpdateMarkedTotals();
    window_.focusList();
}

QString ContentsList::EntryDateTime(int row) const {
    if (row < 0 || row >= model_.rowCount()) {
        return {};
    }
    // The qualification is needed, since the member of the same name hides the free function.
    return contents::EntryDateTime(model_.entryAt(row));
}

void ContentsList::OpenArchive() {
    if (!window_.pendingChangesAllowClosing()) {
        window_.focusList();
        return;
    }
    const QString start = options_.OpenStartsInDefault() && !settings_.DefFile.isEmpty()
                              ? settings_.DefFile
                              : settings_.FilePath;
    const auto choice = window_.chooseArchive(start, options_.FileListByDate());
    if (!choice || choice->paths.isEmpty()) {
        window_.focusList();
        return;
    }
    window_.setDirectoryItems({});
    // Folder and order are remembered before the archive is opened, so they are kept even if
    // opening fails.
    settings_.FilePath = choice->currentDir;
    settings_.DateFlag = choice->dateOrder ? 1 : 0;

    const QString first = choice->paths.first();
    if (!OpenChosenArchive(first)) {
        window_.focusList();
        return;
    }
    // The first archive opens in this window and the others get an instance each. None is started
    // if the first could not be opened.
    for (qsizetype i = 1; i < choice->paths.size(); ++i) {
        window_.startInstance(choice->paths[i]);
    }
    window_.focusList();
}

bool ContentsList::OpenChosenArchive(const QString& path, bool statesAfterListing) {
    const app::ArchiveKind kind = KindOfPath(path);
    // Checked before setArchive, so a refusal leaves the current archive path and rows as they
    // are.
    if (kind == app::ArchiveKind::Zip && !door_.zipAvailable()) {
        window_.showError(ZipMissingText, ProgramTitle);
        return false;
    }
    window_.setDirectoryItems({});
    setArchive(path, kind);
    CommandStates states;
    states.unpack = false;
    states.erase = false;
    states.view = false;
    states.pack = kind == app::ArchiveKind::Lzh;
    states.selectAll = true;
    window_.setCommandStates(states);
    window_.setCaption(CaptionFor(path));
    window_.setArchiveTotals(ArchiveTotalsText(0, 0));
    // The old rows go before ListArchive replaces the entries they point at.
    model_.clear();
    window_.setListExtent({});
    if (QFileInfo::exists(path)) {
        // The result is not passed on: this method returns true even when the listing failed, as
        // ListArchive has already reported it.
        ListArchive(path);
    } else {
        // A name that does not exist yet is a new archive a later pack creates.
        store_.Clear();
        directoryFilter_.clear();
    }
    // Listing switches commands itself, so the states above are set again for a caller that wants
    // them to have the last word.
    if (statesAfterListing) {
        window_.setCommandStates(states);
    }
    clearWorkFiles();
    return true;
}

void ContentsList::OpenCommandLineArchive(const QString& path) {
    const QString absolute = CommandLinePath(path);
    const app::ArchiveKind kind = KindOfPath(absolute);
    if (kind == app::ArchiveKind::Zip && !door_.zipAvailable()) {
        window_.showError(ZipMissingText, ProgramTitle, false);
        return;
    }
    setArchive(absolute, kind);
    const bool listed = ListArchive(absolute);
    // Unpack, erase and view stay empty here, which keeps what the listing decided.
    CommandStates states;
    // A ZIP archive is never packed into, however it was opened.
    states.pack = kind == app::ArchiveKind::Lzh;
    states.selectAll = listed;
    window_.setCommandStates(states);
    if (listed) {
        window_.setCaption(CaptionFor(absolute));
        if (model_.rowCount() > 0) {
            // NoUpdate makes the first row current without marking it.
            selection_.setCurrentIndex(model_.index(0), QItemSelectionModel::NoUpdate);
        }
        UpdateMarkedTotals();
    }
    window_.focusList();
}

void ContentsList::ApplySortChoice(int kind, int direction) {
    // The comparison needs the old settings, so it comes before they are overwritten.
    const bool changed = SortChoiceChanged(settings_.Sort1, settings_.Sort2, kind, direction);
    settings_.Sort1 = qint16(kind);
    settings_.Sort2 = qint16(direction);
    if (changed) {
        if (options_.ShowBySubdirectory()) {
            // With a directory shown, only its rows are reordered and the filter stays. Otherwise
            // the list is filled again from the store, so choosing no sort brings back the store's
            // own order.
            ResortShownEntries();
        } else {
            ShowAllEntries();
        }
    }
    window_.focusList();
}

void ContentsList::ResortShownEntries() {
    window_.setBusy(true);
    model_.setEntries(
        contents::ResortShownEntries(model_.entries(), settings_.Sort1, settings_.Sort2));
    window_.setMarkedTotals(MarkedTotalsText(0, 0));
    window_.setCommandStates(listedNothingMarked());
    window_.setBusy(false);
}

void ContentsList::clearWorkFiles() const {
    app::DeletePlainFiles(workDirectory_);
}

} // namespace kiri::contents
