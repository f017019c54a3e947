/*
 * Holds the choices behind the file dialog: which directory is current, what the two lists contain
 * and what the edit box text means. The lists are read from disk on request from the current
 * directory, the pattern and the order flag, so a change to one of these shows at the next call.
 * selectionText and ok are counterparts: the first writes chosen names as text, the second turns
 * text back into full paths or reports a new pattern. The history functions work on the profile
 * file, and saveHistory adds the current directory to it.
 */
#include "dialogs/OpenFileState.h"

#include "app/CommandPath.h"
#include "app/ProfileFile.h"
#include "dialogs/VolumeList.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace kiri::dialogs {

namespace {

const QString HistorySection = QStringLiteral("OpenDirList");

// Names compare with a-z folded to A-Z, as DOS names did, and nothing else
// folded.
int compareFolded(const QString& a, const QString& b) {
    // The first differing character decides; if there is none, the shorter name comes first, so
    // "READ" precedes "readme". Folding to capitals puts "_" (95) behind the letters: "aab"
    // precedes "a_b", since "A" is 65. Characters outside a-z compare by their UTF-16 code.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'a' && x <= u'z') {
            x = char16_t(x - 32);
        }
        if (y >= u'a' && y <= u'z') {
            y = char16_t(y - 32);
        }
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString cleanDir(const QString& dir) {
    // cleanPath gives an empty string for an empty path; the root replaces it, so the current
    // directory is never empty.
    QString clean = QDir::cleanPath(dir);
    return clean.isEmpty() ? QStringLiteral("/") : clean;
}

} // namespace

QString OpenFileState::caption(int mode) {
    switch (mode) {
    case PackFiles:
        return QStringLiteral("圧縮するファイルの選択");
    case ProgramFile:
        return QStringLiteral("実行ファイル名の指定");
    case SaveAs:
        return QStringLiteral("名前を付けて保存");
    default:
        return QStringLiteral("LZHファイルを開く");
    }
}

QStringList OpenFileState::fileTypes(int mode) {
    switch (mode) {
    case PackFiles:
        return {QStringLiteral("総てのﾌｧｲﾙ(*.*)"), QStringLiteral("TEXTﾌｧｲﾙ(*.TXT)"),
                QStringLiteral("実行ﾌｧｲﾙ(*.EXE)")};
    case ProgramFile:
        return {QStringLiteral("実行ﾌｧｲﾙ(*.EXE)"), QStringLiteral("総てのﾌｧｲﾙ(*.*)")};
    case SaveAs:
        return {QStringLiteral("LZHﾌｧｲﾙ(*.LZH)"), QStringLiteral("全てのﾌｧｲﾙ(*.*)")};
    default:
        return {QStringLiteral("LZHﾌｧｲﾙ(*.LZH)"), QStringLiteral("ZIPﾌｧｲﾙ(*.ZIP)"),
                QStringLiteral("SFXﾌｧｲﾙ(*.EXE)"), QStringLiteral("全てのﾌｧｲﾙ(*.*)")};
    }
}

QString OpenFileState::initialPattern(int mode) {
    switch (mode) {
    case PackFiles:
        return QStringLiteral("*.*");
    case ProgramFile:
        return QStringLiteral("*.exe");
    default:
        return QStringLiteral("*.lzh");
    }
}

QString OpenFileState::initialEditText(int mode) {
    // A new archive needs a name and not a filter, so the box starts with the bare extension. With
    // "*.lzh" there, ok would report NewPattern.
    return mode == SaveAs ? QStringLiteral(".lzh") : initialPattern(mode);
}

QString OpenFileState::patternOfType(const QString& typeText) {
    const qsizetype star = typeText.indexOf(u'*');
    const qsizetype close = typeText.indexOf(u')');
    // A missing ")" gives -1, which is below any found star, so this test covers that case too.
    // For "LZHﾌｧｲﾙ(*.LZH)" the result is "*.LZH".
    if (star < 0 || close < star) {
        return QStringLiteral("*.*");
    }
    return typeText.mid(star, close - star);
}

OpenFileState::OpenFileState(int mode, const QString& initialDir)
    : mode_(mode), filePattern_(initialPattern(mode)) {
    const QString start = initialDir.isEmpty() ? QDir::currentPath() : initialDir;
    const QFileInfo info(start);
    // An unusable start directory falls back to the current one, silently.
    if (info.isDir() && VolumeList::isReady(VolumeList::rootOf(info.absoluteFilePath()))) {
        currentDir_ = cleanDir(info.absoluteFilePath());
    } else {
        currentDir_ = cleanDir(QDir::currentPath());
    }
}

void OpenFileState::setCurrentDir(const QString& dir) {
    currentDir_ = cleanDir(dir);
}

OpenFileState::DirectoryItems OpenFileState::directoryItems() const {
    DirectoryItems result;
    const QString root = VolumeList::rootOf(currentDir_);
    result.items << root;
    // With root "/" and current directory /home/u this leaves "home/u": the items are "/", "home"
    // and "u", and currentIndex is 2. In the root itself nothing is left and the index is 0.
    QString below = currentDir_.mid(root.size());
    const QStringList components = below.split(u'/', Qt::SkipEmptyParts);
    result.items << components;
    result.currentIndex = int(components.size());

    QDir dir(currentDir_);
    // Links to directories are left out, and so are hidden directories, because QDir lists those
    // only when asked with QDir::Hidden.
    const QStringList subdirectories =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
    QStringList sorted = subdirectories;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return compareFolded(a, b) < 0; });
    result.items << sorted;
    return result;
}

bool OpenFileState::openDirectoryItem(int index) {
    const DirectoryItems list = directoryItems();
    if (index < 0 || index >= list.items.size() || index == list.currentIndex) {
        return false;
    }
    // Items behind the current one are its direct subdirectories, so joining the name is enough.
    // Items before it are ancestors and are rebuilt from the root.
    if (index > list.currentIndex) {
        currentDir_ = joinPath(list.items[index]);
        return true;
    }
    QString dir = list.items[0];
    for (int i = 1; i <= index; ++i) {
        // The root may be "/" or a mount point such as /mnt/cd, so a slash is added only where
        // none is present. In /home/u, index 1 gives "/home".
        if (!dir.endsWith(u'/')) {
            dir += u'/';
        }
        dir += list.items[i];
    }
    currentDir_ = cleanDir(dir);
    return true;
}

bool OpenFileState::matchesPattern(const QString& name, const QString& pattern) {
    // "*.*" is every name, with or without a dot, as it always was.
    if (pattern == u"*.*" || pattern == u"*") {
        return true;
    }
    // The converted expression is anchored at both ends: "*.lzh" matches "A.LZH" but not
    // "a.lzh.bak".
    const QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(pattern),
                                        QRegularExpression::CaseInsensitiveOption);
    return expression.match(name).hasMatch();
}

void OpenFileState::sortFiles(std::vector<FileItem>& files, bool byDate) {
    if (byDate) {
        std::stable_sort(files.begin(), files.end(), [](const FileItem& a, const FileItem& b) {
            // Stamps are compared in whole seconds. Two files written within the same second count
            // as equal and keep their previous order.
            return a.modified.toSecsSinceEpoch() > b.modified.toSecsSinceEpoch();
        });
    } else {
        std::stable_sort(files.begin(), files.end(), [](const FileItem& a, const FileItem& b) {
            return compareFolded(a.name, b.name) < 0;
        });
    }
}

std::vector<OpenFileState::FileItem> OpenFileState::files() const {
    std::vector<FileItem> found;
    const QDir dir(currentDir_);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort)) {
        if (matchesPattern(info.fileName(), filePattern_)) {
            found.push_back({info.fileName(), info.lastModified()});
        }
    }
    // The directory's own order is arbitrary; name order stands in for it,
    // so files with equal stamps come in a stable order.
    sortFiles(found, false);
    // The date sort is stable and runs on the name-sorted list, so both sorts are needed, in this
    // order.
    if (dateOrder_) {
        sortFiles(found, true);
    }
    return found;
}

QString OpenFileState::joinPath(const QString& name) const {
    return currentDir_.endsWith(u'/') ? currentDir_ + name : currentDir_ + u'/' + name;
}

QString OpenFileState::selectionText(const QStringList& names) const {
    // One plain path reads as it is; several paths are each quoted, so a
    // blank inside a name never splits it.
    if (names.size() == 1 && !names.first().contains(u'"')) {
        return joinPath(names.first()) + u' ';
    }
    QString text;
    for (const QString& name : names) {
        QString path = joinPath(name);
        // Quotes inside a name are doubled before the outer pair is added: a"b in /d becomes
        // "/d/a""b".
        path.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        text += u'"' + path + QStringLiteral("\" ");
    }
    return text;
}

OpenFileState::OkResult OpenFileState::ok(const QString& editText) const {
    OkResult result;
    // Trimming also removes the blank that selectionText puts behind the last path.
    const QString text = editText.trimmed();
    // A wildcard anywhere makes the whole text a pattern, before it is split into names. The state
    // stays as it is; the caller has to set the new pattern.
    if (text.contains(u'*') || text.contains(u'?')) {
        result.kind = OkResult::NewPattern;
        return result;
    }
    if (text.isEmpty() || text.startsWith(u'*')) {
        return result;
    }
    // Text without quotes is one name, blanks and all; several names come
    // each in quotes.
    const QStringList names =
        text.contains(u'"') ? contents::SplitCommandPaths(text) : QStringList{text};
    for (const QString& name : names) {
        if (name.isEmpty()) {
            continue;
        }
        // Relative names are taken below the current directory: "sub/x.lzh" in /home/u gives
        // /home/u/sub/x.lzh. Whether the file exists is not checked.
        result.paths << (QDir::isAbsolutePath(name) ? name : joinPath(name));
    }
    // Quoted text that yields only empty names leaves no paths and counts as Nothing.
    result.kind = result.paths.isEmpty() ? OkResult::Nothing : OkResult::Accept;
    return result;
}

QStringList OpenFileState::readHistory(const QString& profilePath) {
    app::ProfileFile file(profilePath);
    file.Reload();
    QStringList history;
    for (int i = 1; i <= 4; ++i) {
        history << file.GetString(HistorySection, QStringLiteral("Dir%1").arg(i));
    }
    return history;
}

QStringList OpenFileState::updatedHistory(QStringList history, const QString& dir) {
    // Padding gives the result exactly four entries, as the saving loops index 0 to 3 without a
    // check.
    while (history.size() < 4) {
        history << QString();
    }
    // A known directory keeps its place and does not move to the front.
    if (history.contains(dir)) {
        return history;
    }
    history.prepend(dir);
    // Adding e to a, b, c, d gives e, a, b, c.
    return history.mid(0, 4);
}

void OpenFileState::saveHistory(const QString& profilePath) const {
    const QStringList before = readHistory(profilePath);
    const QStringList after = updatedHistory(before, currentDir_);
    if (after == before) {
        return;
    }
    app::ProfileFile file(profilePath);
    file.Reload();
    for (int i = 0; i < 4; ++i) {
        file.WriteString(HistorySection, QStringLiteral("Dir%1").arg(i + 1), after[i]);
    }
    file.Commit();
}

} // namespace kiri::dialogs
