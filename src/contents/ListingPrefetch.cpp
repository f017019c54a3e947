/*
 * Runs an archive listing and its parse on a worker thread and hands the outcome over once. Until
 * it is joined, the thread alone writes outcome_, and Take() joins before moving the outcome out,
 * so outcome_ itself needs no lock. doneMutex_ guards only the signal that ends a waiting event
 * loop. Apart from that, one offered object sits behind offerMutex: Offer() replaces it and
 * TakeOffered() empties it.
 */
#include "contents/ListingPrefetch.h"

#include "app/CommandPath.h"
#include "app/OffApplicationThread.h"
#include "app/RunInputFilter.h"
#include "contents/ContentsList.h"
#include "contents/EntrySorter.h"

#include <QCoreApplication>
#include <QThread>
#include <mutex>

namespace kiri::contents {

namespace {

std::mutex offerMutex;
std::unique_ptr<ListingPrefetch>& offered() {
    static std::unique_ptr<ListingPrefetch> prefetch;
    return prefetch;
}

} // namespace

ListingPrefetch::ListingPrefetch(app::ArchiverLibrary& door, QString path, app::ArchiveKind kind,
                                 int sortKind, int sortDirection)
    : path_(std::move(path)), kind_(kind) {
    const QString argument = CommandArgument(path_);
    const std::string command = ContentsList::ListingCommand(argument, kind_);
    // argument, command and the sort settings are copied, as the constructor may return while the
    // thread still reads them; door is held by reference.
    thread_ = std::thread([this, &door, argument, command, sortKind, sortDirection] {
        // It may start before the application object does.
        const app::OffApplicationThread offApplication;
        // Whatever way the work ends, a waiting Take() hears of it.
        struct Finisher {
            ListingPrefetch& prefetch;
            ~Finisher() { prefetch.finished(); }
        } finisher{*this};
        outcome_.run = door.run(kind_, command);
        outcome_.result = ParseListing(outcome_.run, kind_, argument);
        if (!outcome_.result.ok) {
            return;
        }
        // The text is read; only a failure's reason would come from it.
        outcome_.run.output = std::string();
        // sorted.kind stays -1 here, which tells a reader that nothing was sorted.
        if (sortKind < SortByName || sortKind > SortByDirectory) {
            return;
        }
        SortedEntries& sorted = outcome_.sorted;
        sorted.entries.reserve(outcome_.result.listing.entries.size());
        for (const ArchiveEntry& entry : outcome_.result.listing.entries) {
            // The listing's vector is complete by now, so no later growth moves the entries these
            // pointers name.
            sorted.entries.push_back(&entry);
        }
        SortEntries(sorted.entries, sortKind, sortDirection);
        sorted.kind = sortKind;
        sorted.direction = sortDirection;
    });
}

ListingPrefetch::~ListingPrefetch() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ListingPrefetch::finished() {
    const std::lock_guard lock(doneMutex_);
    done_ = true;
    if (waitLoop_) {
        // Queued, so the loop's own thread runs quit() inside exec(); a direct quit() that came
        // before exec() began would be lost.
        QMetaObject::invokeMethod(waitLoop_, &QEventLoop::quit, Qt::QueuedConnection);
    }
}

ListingPrefetch::Outcome ListingPrefetch::Take() {
    auto* application = QCoreApplication::instance();
    if (thread_.joinable() && application && QThread::currentThread() == application->thread()) {
        QEventLoop loop;
        bool wait = false;
        {
            const std::lock_guard lock(doneMutex_);
            // Checking done_ and setting waitLoop_ under one lock leaves no gap: finished() has
            // either run already or will find the loop.
            wait = !done_;
            if (wait) {
                waitLoop_ = &loop;
            }
        }
        if (wait) {
            const app::RunInputFilter inputFilter(nullptr);
            loop.exec();
            const std::lock_guard lock(doneMutex_);
            waitLoop_ = nullptr;
        }
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    return std::move(outcome_);
}

void ListingPrefetch::Offer(std::unique_ptr<ListingPrefetch> prefetch) {
    // Declared before the lock so that it is destroyed after the unlock: its destructor may join a
    // running thread.
    std::unique_ptr<ListingPrefetch> dropped;
    const std::lock_guard lock(offerMutex);
    dropped = std::exchange(offered(), std::move(prefetch));
}

std::unique_ptr<ListingPrefetch> ListingPrefetch::TakeOffered(const QString& path,
                                                              app::ArchiveKind kind) {
    std::unique_ptr<ListingPrefetch> taken;
    {
        const std::lock_guard lock(offerMutex);
        taken = std::move(offered());
    }
    if (taken && (taken->path() != path || taken->kind() != kind)) {
        taken.reset();
    }
    return taken;
}

void ListingPrefetch::DropOffered() {
    Offer(nullptr);
}

} // namespace kiri::contents
