/*
 * Turns the text typed into the directory dialog into a decision and keeps a four-entry list of
 * recent directories in the profile file. Classification goes step by step: empty text, the
 * current directory again, the readiness of the volume, and last the file system entry itself.
 * Nothing is remembered between calls; the current directory and the profile path come in as
 * arguments.
 */
#include "dialogs/DirSelectState.h"

#include "dialogs/OpenFileState.h"
#include "dialogs/VolumeList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace kiri::dialogs {
namespace {

const QString HistorySection = QStringLiteral("UnpackDirList");

// The volume of a path that may not exist yet is the volume of its nearest
// existing ancestor.
QString VolumeRootOf(const QString& path) {
    // Each turn drops one component: when only /mnt exists, /mnt/a/b becomes /mnt/a and then /mnt.
    // The loop needs an absolute path to be sure of ending at "/", and classify passes no other
    // kind.
    QString existing = path;
    while (!QFileInfo::exists(existing) && existing != u"/") {
        existing = QFileInfo(existing).path();
    }
    return VolumeList::rootOf(existing);
}

} // namespace

QString DirSelectState::caption(int mode) {
    return mode == ChooseDirectory ? QStringLiteral("ディレクトリの選択")
                                   : QStringLiteral("解凍ディレクトリ");
}

DirSelectState::TypedPath DirSelectState::classify(const QString& text, const QString& currentDir) {
    TypedPath result;
    if (text.isEmpty()) {
        return result;
    }
    QString path = text;
    if (path == u"~" || path.startsWith(u"~/")) {
        // mid(1) keeps the slash, so "~/src" becomes the home path plus "/src". Text like "~name"
        // is not expanded and counts as a relative name.
        path = QDir::homePath() + path.mid(1);
    }
    // An absolute path passes through absoluteFilePath unchanged. ".." is resolved in the text,
    // without following links: "../c" typed in /a/b gives /a/c.
    path = QDir::cleanPath(QDir(currentDir).absoluteFilePath(path));
    result.path = path;
    if (path == QDir::cleanPath(currentDir)) {
        result.kind = TypedPath::PressOk;
        return result;
    }
    result.root = VolumeRootOf(path);
    // This comes before lstat, so that an unready volume is not taken for a missing directory.
    if (!VolumeList::isReady(result.root)) {
        result.kind = TypedPath::NotReady;
        return result;
    }
    // lstat: a dangling link is a name that is taken, not a missing directory.
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        result.kind = TypedPath::Missing;
    } else {
        // isDir follows links: a link to a directory is a Move, a dangling one NotADirectory.
        result.kind = QFileInfo(path).isDir() ? TypedPath::Move : TypedPath::NotADirectory;
    }
    return result;
}

QString DirSelectState::join(const QString& dir, const QString& name) {
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

bool DirSelectState::createDirectory(const QString& path) {
    return ::mkdir(QFile::encodeName(path).constData(), 0777) == 0;
}

QStringList DirSelectState::readHistory(const QString& profilePath) {
    app::ProfileFile file(profilePath);
    file.Reload();
    QStringList history;
    for (int i = 1; i <= 4; ++i) {
        history << file.GetString(HistorySection, QStringLiteral("Dir%1").arg(i));
    }
    return history;
}

app::ProfileWriteResult DirSelectState::saveHistory(const QString& profilePath,
                                                    const QString& dir) {
    const QStringList before = readHistory(profilePath);
    const QStringList after = OpenFileState::updatedHistory(before, dir);
    if (after == before) {
        return {};
    }
    app::ProfileFile file(profilePath);
    file.Reload();
    for (int i = 0; i < 4; ++i) {
        file.WriteString(HistorySection, QStringLiteral("Dir%1").arg(i + 1), after[i]);
    }
    return file.Commit();
}

} // namespace kiri::dialogs
