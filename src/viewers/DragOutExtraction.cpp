/*
 * Unpacks chosen archive members into a new numbered directory and reports what really arrived.
 * Extract gets the directory from freshDirectory, calls runZip or runLzh by the archive's kind,
 * then looks for each member on disk; that check, not the archiver's result, decides what counts
 * as missing. The run's reason is added to the failure text only when something is missing.
 * Targets carry a trailing slash throughout, so that member paths can simply be appended.
 */
#include "viewers/DragOutExtraction.h"

#include "app/CommandPath.h"
#include "operations/FileSnapshot.h"
#include "operations/RunTally.h"

#include <QDir>
#include <QFileInfo>
#include <map>

namespace kiri::viewers {

namespace {

QString WithSlash(const QString& directory) {
    return directory.endsWith(u'/') ? directory : directory + u'/';
}

// Each path brings its own leading blank, so the result can directly follow the target in a
// command.
QString JoinedNames(const QStringList& paths) {
    QString names;
    for (const QString& path : paths) {
        names += u' ' + contents::QuoteCommandPath(path);
    }
    return names;
}

// Cuts at the first slash: "docs/a/b.txt" gives "docs", and "b.txt" stays whole.
QString TopLevelItem(const QString& memberPath) {
    const qsizetype slash = memberPath.indexOf(u'/');
    return slash < 0 ? memberPath : memberPath.left(slash);
}

// Cuts after the last slash and keeps it: "docs/a/b.txt" gives "docs/a/". A name without a slash
// gives an empty string, so target + directory still ends in a slash.
QString MemberDirectory(const QString& memberPath) {
    const qsizetype slash = memberPath.lastIndexOf(u'/');
    return slash < 0 ? QString() : memberPath.left(slash + 1);
}

} // namespace

DragOutExtraction::DragOutExtraction(app::ArchiverLibrary& door,
                                     operations::OperationWindow& window)
    : door_(door), window_(window) {
}

QString DragOutExtraction::LzhCommand(const QString& archiveArgument, const QString& target,
                                      const QStringList& paths) {
    return QStringLiteral("x -p ") + archiveArgument + u' ' + contents::QuoteCommandPath(target) +
           JoinedNames(paths);
}

QString DragOutExtraction::ZipCommand(const QString& archiveArgument, const QString& target,
                                      const QStringList& paths) {
    return QStringLiteral("-xv -o -j ") + archiveArgument + u' ' +
           contents::QuoteCommandPath(target) + JoinedNames(paths);
}

DragOutFiles DragOutExtraction::Extract(const std::vector<const contents::ArchiveEntry*>& entries) {
    DragOutFiles files;
    if (entries.empty()) {
        return files;
    }
    const QString target = freshDirectory();
    if (target.isEmpty()) {
        files.failure = QStringLiteral("作業ディレクトリ'%1'にファイルを取り出せません。")
                            .arg(operations::PathText(window_.WorkDirectory()));
        return files;
    }
    QStringList paths;
    paths.reserve(qsizetype(entries.size()));
    for (const contents::ArchiveEntry* entry : entries) {
        paths << entry->Path();
    }
    const QString reason = window_.ArchiveKind() == app::ArchiveKind::Zip ? runZip(target, paths)
                                                                          : runLzh(target, paths);
    // Only what is on disk is handed over: the directory was empty before.
    qsizetype missing = 0;
    for (const QString& path : paths) {
        if (!QFileInfo::exists(target + path)) {
            ++missing;
            continue;
        }
        const QString item = target + TopLevelItem(path);
        // Members below one top-level directory share one item: "docs/a.txt" and "docs/b.txt" add
        // "docs" once.
        if (files.items.isEmpty() || !files.items.contains(item)) {
            files.items << item;
        }
    }
    if (missing > 0) {
        files.failure = QStringLiteral("%1個のファイルを取り出せませんでした。").arg(missing);
        if (!reason.isEmpty()) {
            files.failure += u'\n' + reason;
        }
    }
    return files;
}

// Tries .drag1, .drag2 and so on up to .drag99999; the mkdir that succeeds both finds and claims
// the name. An empty result means that no directory could be made, which Extract reports as a
// failure.
QString DragOutExtraction::freshDirectory() const {
    const QDir work(operations::PathText(window_.WorkDirectory()));
    for (int number = 1; number < 100000; ++number) {
        const QString name = QStringLiteral(".drag%1").arg(number);
        // mkdir fails when the name is taken: each drag gets its own.
        if (work.mkdir(name)) {
            return WithSlash(work.filePath(name));
        }
        // With the work directory itself gone, every further number would fail too, so the search
        // stops.
        if (!work.exists()) {
            break;
        }
    }
    return {};
}

QString DragOutExtraction::runLzh(const QString& target, const QStringList& paths) {
    const QString command = LzhCommand(operations::ArchiveCommandArgument(window_), target, paths);
    const app::ArchiverRun run = door_.run(app::ArchiveKind::Lzh, command.toStdString());
    return run.result == 0 ? QString() : operations::RunTally::Reason(run);
}

QString DragOutExtraction::runZip(const QString& target, const QStringList& paths) {
    // The ZIP module drops the members' directories: one run per directory.
    std::map<QString, QStringList> byDirectory;
    // "a/x.txt", "b/y.txt" and "a/z.txt" give two runs: "a/" with two members, then "b/" with one.
    // Members at the archive's root are grouped under the empty string.
    for (const QString& path : paths) {
        byDirectory[MemberDirectory(path)] << path;
    }
    QString reason;
    for (const auto& [directory, members] : byDirectory) {
        const QString into = target + directory;
        // mkpath also succeeds for a directory that exists, as the root group's does: it is the
        // target itself.
        if (!QDir().mkpath(into)) {
            continue;
        }
        const QString command =
            ZipCommand(operations::ArchiveCommandArgument(window_), into, members);
        const app::ArchiverRun run = door_.run(app::ArchiveKind::Zip, command.toStdString());
        // A failing run does not stop the others; the first reason found is the one reported.
        if (run.result != 0 && reason.isEmpty()) {
            reason = operations::RunTally::Reason(run);
        }
    }
    return reason;
}

} // namespace kiri::viewers
