#pragma once

#include "contents/ArchiveEntry.h"
#include "contents/ListingParser.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace kiri::contents {

// Every entry line of the open archive in listing order, and its directory
// box items. Only a successful listing fills it; the contents list shows
// pointers into it, valid until the next Replace or Clear.
class EntryStore {
public:
    void Replace(Listing listing);
    void Clear();

    const std::vector<ArchiveEntry>& Entries() const { return entries_; }
    qsizetype EntryCount() const { return static_cast<qsizetype>(entries_.size()); }
    const QStringList& Directories() const { return directories_; }
    const QString& LongestLine() const { return longestLine_; }

    // All entries, in store order.
    std::vector<const ArchiveEntry*> AllEntries() const;
    // The entries whose directory is exactly `directory`; "[NoDirectory]"
    // takes the top-level entries. Subdirectories are not included.
    std::vector<const ArchiveEntry*> DirectoryEntries(QStringView directory) const;

    // Sum of the entries' sizes.
    static qint64 TotalBytes(const std::vector<const ArchiveEntry*>& entries);

private:
    std::vector<ArchiveEntry> entries_;
    QStringList directories_;
    QString longestLine_;
};

} // namespace kiri::contents
