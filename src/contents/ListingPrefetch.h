#pragma once

#include "app/ArchiveKind.h"
#include "app/ArchiverLibrary.h"
#include "contents/ListingParser.h"

#include <QEventLoop>
#include <QPointer>
#include <QString>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kiri::contents {

// The listing of the archive named on the command line, run through the door
// and parsed on a thread of its own from the start of the program, while Qt
// and the window are set up. The contents list takes it in place of a run of
// its own when it lists that very archive (ContentsList::ListArchive); the
// door serialises this run with every other.
class ListingPrefetch {
public:
    // The listing's entries sorted by a kind and direction (EntrySorter),
    // as pointers into the listing's entries: they stay valid while the
    // vector that holds them is only moved (into the entry store).
    struct SortedEntries {
        int kind = -1; // none
        int direction = 0;
        std::vector<const ArchiveEntry*> entries;
    };
    struct Outcome {
        app::ArchiverRun run;
        ListingResult result;
        SortedEntries sorted;
    };

    // Starts listing `path` (absolute, as ContentsList::ListArchive gets it)
    // as an archive of `kind`, and sorting the entries by `sortKind` and
    // `sortDirection` when they are a kind (0-3): the settings the window is
    // expected to start with. `door` must outlive this object.
    ListingPrefetch(app::ArchiverLibrary& door, QString path, app::ArchiveKind kind,
                    int sortKind = -1, int sortDirection = 0);
    // Waits for the thread.
    ~ListingPrefetch();
    ListingPrefetch(const ListingPrefetch&) = delete;
    ListingPrefetch& operator=(const ListingPrefetch&) = delete;

    const QString& path() const { return path_; }
    app::ArchiveKind kind() const { return kind_; }
    // Waits for the run and the parse and hands over what they gave. On the
    // application's thread the windows paint meanwhile, while the user's
    // input waits (app::RunInputFilter).
    Outcome Take();

    // The one listing started for the program's own start-up: offered once,
    // taken once by the contents list that lists its path and kind. An
    // offer that is not taken is dropped with the next take or the program.
    static void Offer(std::unique_ptr<ListingPrefetch> prefetch);
    // The offered listing when it is for `path` and `kind`, else none (and
    // any other offer is dropped: it was not for this list).
    static std::unique_ptr<ListingPrefetch> TakeOffered(const QString& path, app::ArchiveKind kind);
    // Drops any offer, waiting for its thread: before the door it runs
    // through goes.
    static void DropOffered();

private:
    QString path_;
    app::ArchiveKind kind_;
    // Ends the wait of Take() on the application's thread, if it waits.
    void finished();

    Outcome outcome_;
    std::mutex doneMutex_;
    bool done_ = false;             // the thread's work is over
    QPointer<QEventLoop> waitLoop_; // Take() waiting in it
    std::thread thread_;
};

} // namespace kiri::contents
