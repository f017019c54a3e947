#pragma once

#include "app/ArchiverLibrary.h"
#include "contents/ArchiveEntry.h"
#include "operations/OperationWindow.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kiri::viewers {

// What a drag out hands to its target.
struct DragOutFiles {
    // The top-level items of the drag's own directory that really arrived:
    // files, and directories holding the entries of archive directories.
    QStringList items;
    // Why some or all entries did not arrive; empty when every one did.
    QString failure;
};

// Extracts the marked entries for a drag out into a fresh directory below
// the work directory, keeping the entries' directories, so that entries of
// the same name in different directories do not collide. LZH entries go in
// one run; ZIP entries in one run per directory.
class DragOutExtraction {
public:
    DragOutExtraction(app::ArchiverLibrary& door, operations::OperationWindow& window);

    DragOutFiles Extract(const std::vector<const contents::ArchiveEntry*>& entries);

    // The LZH command that extracts `paths` below `target` (ending in "/").
    static QString LzhCommand(const QString& archiveArgument, const QString& target,
                              const QStringList& paths);
    // The ZIP command that extracts `paths` of one directory into `target`.
    static QString ZipCommand(const QString& archiveArgument, const QString& target,
                              const QStringList& paths);

private:
    // A directory below the work directory that did not exist before.
    QString freshDirectory() const;
    QString runLzh(const QString& target, const QStringList& paths);
    QString runZip(const QString& target, const QStringList& paths);

    app::ArchiverLibrary& door_;
    operations::OperationWindow& window_;
};

} // namespace kiri::viewers
