#pragma once

#include "app/ArchiveKind.h"
#include "app/ArchiverLibrary.h"
#include "app/Settings.h"
#include "app/SettingsView.h"
#include "contents/ContentsListModel.h"
#include "contents/ContentsWindow.h"
#include "contents/EntryStore.h"
#include "contents/ListingPrefetch.h"

#include <QItemSelectionModel>
#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kiri::contents {

// The open archive as a main window shows it: the entry store, the shown
// lines with their marks, the directory filter, the totals and the command
// states that follow from them. The window implements ContentsWindow and
// shows the model through a list view; everything decided here runs without
// a window.
class ContentsList {
public:
    // The name that stands for the new archive kept in the work directory.
    static inline const QString NewArchiveName = QStringLiteral("newfile.lzh");

    ContentsList(app::ArchiverLibrary& door, app::Settings& settings, ContentsWindow& window,
                 std::filesystem::path workDirectory);
    ContentsList(const ContentsList&) = delete;
    ContentsList& operator=(const ContentsList&) = delete;

    ContentsListModel& model() { return model_; }
    const ContentsListModel& model() const { return model_; }
    QItemSelectionModel& selection() { return selection_; }
    const EntryStore& store() const { return store_; }

    // The open archive's path ("newfile.lzh" for the new archive).
    const QString& ArchivePath() const { return archivePath_; }
    bool IsNewArchive() const { return archivePath_ == NewArchiveName; }
    app::ArchiveKind ArchiveKind() const { return kind_; }
    qsizetype EntryCount() const { return store_.EntryCount(); }
    const QString& DirectoryFilter() const { return directoryFilter_; }
    const std::filesystem::path& WorkDirectory() const { return workDirectory_; }

    // Whether a path names an archive, by the last extension of its file
    // name in any case: "lzh" or "lha" an LZH archive, "zip" a ZIP archive,
    // anything else none. The command line, the open command and a drop all
    // decide by it.
    static std::optional<app::ArchiveKind> ArchiveOfName(const QString& path);
    // ZIP when the file name's extension is "zip" in any case, else LZH.
    static app::ArchiveKind KindOfPath(const QString& path);
    // " ｷﾘｺ 《path》", the caption of a window with an archive.
    static QString CaptionFor(const QString& path);
    static QString ArchiveTotalsText(qsizetype count, qint64 bytes);
    static QString MarkedTotalsText(qsizetype count, qint64 bytes);
    // The list command for an archive argument (CommandArgument of its path).
    static std::string ListingCommand(const QString& argument, app::ArchiveKind kind);
    // The path a command-line archive is listed under: a relative one taken
    // from the current directory.
    static QString CommandLinePath(const QString& path);

    // Lists `path` (already the open archive's path) through the door and
    // fills the store, the directory box and the list. Returns whether the
    // listing succeeded. A listing of that path started at start-up
    // (ListingPrefetch::Offer) is taken in place of a run.
    bool ListArchive(const QString& path);
    void ShowAllEntries();
    void ShowDirectoryEntries(int index, const QString& directory);
    // The subdirectory view switched on: the filter emptied, then the first
    // directory chosen and shown (nothing when the archive has none).
    void ShowFirstDirectory();
    void UpdateMarkedTotals();
    void MarkAllEntries();
    std::vector<const ArchiveEntry*> MarkedEntries() const;
    qsizetype MarkedCount() const;
    QString EntryDateTime(int row) const;
    // The open command: asks for an archive and lists it.
    void OpenArchive();
    // Opens `path` in this window as the open command does once its dialog
    // has answered, and clears the work directory's files (the
    // pending-change checks are the caller's). With
    // `statesAfterListing` the command states are set once more after the
    // listing. False when the ZIP module is missing for a ZIP archive (the
    // message has been shown).
    bool OpenChosenArchive(const QString& path, bool statesAfterListing = false);
    // The archive named on the command line at start-up; a relative path is
    // taken from the current directory.
    void OpenCommandLineArchive(const QString& path);
    // The sort command's choice: stored in the settings, and the list
    // re-sorted when it changed.
    void ApplySortChoice(int kind, int direction);
    void ResortShownEntries();
    // Empties the entry store, the directory box and the list and zeroes the
    // totals: the window then shows no archive's lines, and no later refill
    // or sort can bring the old ones back. The archive path stays.
    void Clear();

private:
    // Shows `entries`, sorted by the setting unless they are `sorted` already.
    void showEntries(std::vector<const ArchiveEntry*> entries, bool sorted = false);
    void setArchive(const QString& path, app::ArchiveKind kind);
    void listingFailed(const QString& message);
    void clearWorkFiles() const;
    CommandStates listedNothingMarked() const;
    CommandStates marksChanged(bool anyMarked) const;

    app::ArchiverLibrary& door_;
    app::Settings& settings_;
    app::SettingsView options_{settings_};
    ContentsWindow& window_;
    std::filesystem::path workDirectory_;

    EntryStore store_;
    ContentsListModel model_;
    QItemSelectionModel selection_;
    QString archivePath_ = NewArchiveName;
    app::ArchiveKind kind_ = app::ArchiveKind::Lzh;
    QString directoryFilter_;
    // The store's entries in the order of a listing taken at start-up, for
    // the first ShowAllEntries when the sort setting is that order.
    ListingPrefetch::SortedEntries presorted_;
};

} // namespace kiri::contents
