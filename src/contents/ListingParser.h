#pragma once

#include "app/ArchiveKind.h"
#include "app/ArchiverLibrary.h"
#include "contents/ArchiveEntry.h"

#include <QString>
#include <QStringList>
#include <string_view>
#include <vector>

namespace kiri::contents {

// What one listing yields when it holds together.
struct Listing {
    // The entry lines in listing order, zero-size and directory members left out.
    std::vector<ArchiveEntry> entries;
    // The directory box's items: distinct directories in directory order,
    // "[NoDirectory]" first when a member lies at top level.
    QStringList directories;
    // A member (skipped ones included) lies at top level.
    bool hasTopLevel = false;
    // Members counted by the listing minus the skipped ones (== entries.size()).
    qsizetype EntryCount = 0;
    // The entry line of the most display cells, for the list's horizontal extent.
    QString longestLine;
};

struct ListingResult {
    bool ok = false;
    // On failure: the message box text ("LHAのファイルではありません" or
    // "ZIPのファイルではありません"); see ListingFailureTitle for its title.
    QString message;
    Listing listing;
};

// Turns the text output of the list command ("l -x " + archive for LZH,
// "-lv " + archive for ZIP) into entry lines. `archiveArgument` is the archive
// argument exactly as it stood in the command, with its trailing blank (and
// its quotes, when it was quoted); the LZH listing's members begin at byte
// 177 + its UTF-8 length. A listing that does not hold together (fewer member
// lines than its count, no count marker, an overlong line, a field that is
// not where the layout puts it) is a failure, never a read past the text.
ListingResult ParseListing(std::string_view output, app::ArchiveKind kind,
                           std::string_view archiveArgument);
ListingResult ParseListing(std::string_view output, app::ArchiveKind kind,
                           const QString& archiveArgument);
// The same over a library run: a non-zero result is a failed listing.
ListingResult ParseListing(const app::ArchiverRun& run, app::ArchiveKind kind,
                           const QString& archiveArgument);

// "LHAのファイルではありません" / "ZIPのファイルではありません".
QString ListingFailureMessage(app::ArchiveKind kind);
// "ファイルを開く", the title of the failure's message box.
QString ListingFailureTitle();

// The directory box's item for top-level members.
inline constexpr char16_t kNoDirectory[] = u"[NoDirectory]";

} // namespace kiri::contents
