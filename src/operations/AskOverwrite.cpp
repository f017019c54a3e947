/*
 * Finds out whether extracting an entry would meet an existing name and, if so, asks what to do.
 * OverwriteCheckDirectory gives the directory, which AskOverwrite tests with NameTakenIn; only a
 * taken name leads to MakeOverwriteQuestion and the asker. The rename step uses the same
 * NameTakenIn, so both agree on what is in the way.
 */
#include "operations/AskOverwrite.h"

#include "app/Settings.h"
#include "app/SettingsView.h"
#include "contents/ArchiveEntry.h"

#include <QDateTime>
#include <QFile>
#include <sys/stat.h>

namespace kiri::operations {
namespace {

QString WithSlash(const QString& directory) {
    return directory.endsWith(u'/') ? directory : directory + u'/';
}

// lstat, so that a symbolic link counts as taken even when it dangles: the
// extraction would meet it all the same.
bool StatusOf(const QString& path, struct stat& status) {
    const QByteArray name = QFile::encodeName(path);
    // stat goes first so that a working link reports its target's time and size; lstat then covers
    // the dangling one.
    return ::stat(name.constData(), &status) == 0 || ::lstat(name.constData(), &status) == 0;
}

} // namespace

QString OverwriteCheckDirectory(const QString& destination, const contents::ArchiveEntry& entry,
                                const app::Settings& settings) {
    QString directory = WithSlash(destination);
    if (!app::SettingsView(settings).ExtractWithDirectories()) {
        return directory;
    }
    QString path = entry.Path();
    // The destination already ends in a slash, so a path such as /usr/x continues it as usr/x.
    while (path.startsWith(u'/')) {
        path.remove(0, 1);
    }
    const qsizetype slash = path.lastIndexOf(u'/');
    // For a/b/c.txt the last slash is at 3 and a/b/ is added; without a slash the index is -1 and
    // nothing is.
    if (slash > 0) {
        directory += path.left(slash + 1);
    }
    return directory;
}

bool NameTakenIn(const QString& checkDirectory, const QString& name) {
    struct stat status {};
    return StatusOf(WithSlash(checkDirectory) + name, status);
}

QString InvalidNewNameReason(const QString& name) {
    if (name.isEmpty()) {
        return QStringLiteral("ファイル名が入力されていません。");
    }
    if (name == u"." || name == u".." || name.contains(u'/') || name.contains(QChar(0))) {
        return QStringLiteral("'%1' はファイル名に使えません。").arg(name);
    }
    // The limit counts encoded bytes, not characters: in UTF-8, 85 kana of three bytes fit exactly
    // and 86 do not.
    if (QFile::encodeName(name).size() > 255) {
        return QStringLiteral("ファイル名が長すぎます。");
    }
    return {};
}

QString OverwriteInfoText(const QString& dateTime, qint64 size) {
    // 1234 gets three blanks in front besides the separator; a number over seven digits is kept
    // whole.
    return dateTime + u' ' + QString::number(size).rightJustified(7, u' ') + QStringLiteral("ﾊﾞｲﾄ");
}

OverwriteQuestion MakeOverwriteQuestion(const contents::ArchiveEntry& entry,
                                        const QString& checkDirectory) {
    OverwriteQuestion question;
    question.TargetDir = WithSlash(checkDirectory);
    question.EntryName = contents::EntryFileName(entry);
    question.EntryInfo = OverwriteInfoText(contents::EntryDateTime(entry), entry.Size());
    question.ExistingPath = question.TargetDir + question.EntryName;
    struct stat status {};
    if (StatusOf(question.ExistingPath, status)) {
        const QString time = QDateTime::fromSecsSinceEpoch(status.st_mtime)
                                 .toString(QStringLiteral("yy-MM-dd HH:mm:ss"));
        question.ExistingInfo = OverwriteInfoText(time, status.st_size);
    }
    return question;
}

OverwriteDecision AskOverwrite(const contents::ArchiveEntry& entry, const QString& checkDirectory,
                               OverwriteAsker& asker) {
    if (!NameTakenIn(checkDirectory, contents::EntryFileName(entry))) {
        // A default decision already says NoExistingFile.
        return {};
    }
    OverwriteDecision decision = asker.Ask(MakeOverwriteQuestion(entry, checkDirectory));
    // Keeps NewName empty for every answer but a rename, whatever the asker left in it.
    if (decision.Answer != OverwriteRename) {
        decision.NewName.clear();
    }
    return decision;
}

} // namespace kiri::operations
