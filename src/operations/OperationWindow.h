#pragma once

#include "app/ArchiveKind.h"
#include "contents/ArchiveEntry.h"
#include "contents/CommandStates.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <vector>

namespace kiri::operations {

// What the archive operations read and change of the main window that runs
// them. ContentsOperationWindow implements it over the contents list; tests
// over a listing of a real archive.
class OperationWindow {
public:
    virtual ~OperationWindow() = default;

    // The open archive's path; "newfile.lzh" for the new archive kept in the
    // work directory.
    virtual QString ArchivePath() const = 0;
    virtual app::ArchiveKind ArchiveKind() const = 0;
    virtual std::filesystem::path WorkDirectory() const = 0;

    // The marked entries in list order; valid until the archive is listed again.
    virtual std::vector<const contents::ArchiveEntry*> MarkedEntries() const = 0;
    // The number of entries the contents list shows and of directory box items.
    virtual qsizetype ShownEntryCount() const = 0;
    virtual qsizetype DirectoryItemCount() const = 0;
    // The true paths of every member of the last listing.
    virtual QStringList ListedPaths() const = 0;

    // Lists the open archive again; false when the listing failed (the window
    // has told the user).
    virtual bool ListArchive() = 0;
    // The lists and totals of a window without an archive: contents list and
    // directory box empty, "0 file(s), 0 bytes " and "選択 0 file(s), 0 bytes".
    virtual void ClearArchive() = 0;

    virtual void SetCommandStates(const contents::CommandStates& states) = 0;
    // The open and end commands, which CommandStates does not hold.
    virtual void SetOpenAndEndEnabled(bool enabled) = 0;
    virtual void SetEscapeCloses(bool on) = 0;
    virtual void FocusList() = 0;
};

} // namespace kiri::operations

namespace kiri::operations {

// The archive file the commands name: the work directory's newfile.lzh for
// the new archive, otherwise the open archive's path.
std::filesystem::path ArchiveFile(const OperationWindow& window);
// The archive argument of a command: quoted when needed, followed by one
// blank, so that commands are joined by plain concatenation.
QString ArchiveCommandArgument(const OperationWindow& window);
// Whether the open archive is the new archive in the work directory.
bool IsNewArchive(const OperationWindow& window);

} // namespace kiri::operations
