/*
 * Settles which file the open archive really is and how a command names it.
 */
#include "operations/OperationWindow.h"

#include "app/CommandPath.h"

namespace kiri::operations {

namespace {
const QString NewArchiveName = QStringLiteral("newfile.lzh");
}

bool IsNewArchive(const OperationWindow& window) {
    // The whole text is compared, so "/tmp/newfile.lzh" is an ordinary archive and just the bare
    // name leads to the work directory.
    return window.ArchivePath() == NewArchiveName;
}

std::filesystem::path ArchiveFile(const OperationWindow& window) {
    if (IsNewArchive(window)) {
        return window.WorkDirectory() / "newfile.lzh";
    }
    return std::filesystem::path(window.ArchivePath().toStdString());
}

QString ArchiveCommandArgument(const OperationWindow& window) {
    return contents::CommandArgument(QString::fromStdString(ArchiveFile(window).string()));
}

} // namespace kiri::operations
