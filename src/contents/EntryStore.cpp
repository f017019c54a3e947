/*
 * Takes over a parsed listing by move and answers queries with pointers into its one entry vector,
 * so selecting and totalling copy no entries.
 */
#include "contents/EntryStore.h"

namespace kiri::contents {

void EntryStore::Replace(Listing listing) {
    entries_ = std::move(listing.entries);
    directories_ = std::move(listing.directories);
    longestLine_ = std::move(listing.longestLine);
}

void EntryStore::Clear() {
    entries_.clear();
    // clear() alone keeps the vector's capacity; this asks for a large listing's memory back.
    entries_.shrink_to_fit();
    directories_.clear();
    longestLine_.clear();
}

std::vector<const ArchiveEntry*> EntryStore::AllEntries() const {
    std::vector<const ArchiveEntry*> all;
    all.reserve(entries_.size());
    for (const ArchiveEntry& entry : entries_) {
        all.push_back(&entry);
    }
    return all;
}

std::vector<const ArchiveEntry*> EntryStore::DirectoryEntries(QStringView directory) const {
    const bool topLevel = directory == QStringView(kNoDirectory);
    std::vector<const ArchiveEntry*> taken;
    for (const ArchiveEntry& entry : entries_) {
        const QStringView own = entry.Directory();
        // Top-level entries have an empty directory, which never equals the placeholder text,
        // hence the second test; an empty argument matches them through the first.
        if (own == directory || (topLevel && own.isEmpty())) {
            taken.push_back(&entry);
        }
    }
    return taken;
}

qint64 EntryStore::TotalBytes(const std::vector<const ArchiveEntry*>& entries) {
    qint64 total = 0;
    for (const ArchiveEntry* entry : entries) {
        total += entry->Size();
    }
    return total;
}

} // namespace kiri::contents
