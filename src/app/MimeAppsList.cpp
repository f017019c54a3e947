/*
 * Edits an INI-like text as a list of lines. Open splits the text into `lines_`; groupRange finds
 * a group's lines and findKey a key within them, and value, has, set and remove all work through
 * these two. Line indexes hold only until the next insertion or removal, so none is stored.
 * Changes stay in memory until save, which checks the target first and then writes the joined
 * lines.
 */
#include "app/MimeAppsList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kiri::app {

namespace {

bool IsHeader(const QString& line) {
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(u'[') && trimmed.endsWith(u']');
}

QString KeyOf(const QString& line) {
    // A line without "=" or starting with it has no key and gives an empty string; "a = b" gives
    // "a".
    const qsizetype equals = line.indexOf(u'=');
    return equals <= 0 ? QString() : line.left(equals).trimmed();
}

// Writes go to the file a symbolic link names, so that a linked
// mimeapps.list stays linked.
QString Target(const QString& path) {
    const QFileInfo info(path);
    // canonicalFilePath() is empty for a link whose target is missing, so such a link keeps its
    // own path.
    return info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
}

} // namespace

std::optional<MimeAppsList> MimeAppsList::Open(const QString& path, QString* error) {
    MimeAppsList list;
    list.path_ = path;
    QFile file(path);
    if (!file.exists()) {
        return list;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 を読めません。").arg(path);
        return std::nullopt;
    }
    QString text = QString::fromUtf8(file.readAll());
    // The last newline ends a line and starts none: "a\nb\n" must give two lines, not a third
    // empty one. save() puts it back.
    if (text.endsWith(u'\n')) {
        text.chop(1);
    }
    if (!text.isEmpty()) {
        list.lines_ = text.split(u'\n');
    }
    return list;
}

std::optional<std::pair<qsizetype, qsizetype>>
MimeAppsList::groupRange(const QString& group) const {
    const QString header = u'[' + group + u']';
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        if (lines_[i].trimmed() != header) {
            continue;
        }
        qsizetype end = i + 1;
        while (end < lines_.size() && !IsHeader(lines_[end])) {
            ++end;
        }
        // The first header that matches decides. A group without lines gives first == end.
        return std::pair{i + 1, end};
    }
    return std::nullopt;
}

qsizetype MimeAppsList::findKey(qsizetype first, qsizetype end, const QString& key) const {
    // Of duplicate keys the first line counts, both for reading and for replacing.
    for (qsizetype i = first; i < end; ++i) {
        if (!lines_[i].trimmed().startsWith(u'#') && KeyOf(lines_[i]) == key) {
            return i;
        }
    }
    return -1;
}

QString MimeAppsList::value(const QString& group, const QString& key) const {
    const auto range = groupRange(group);
    if (!range) {
        return {};
    }
    const qsizetype line = findKey(range->first, range->second, key);
    return line < 0 ? QString() : lines_[line].mid(lines_[line].indexOf(u'=') + 1).trimmed();
}

bool MimeAppsList::has(const QString& group, const QString& key) const {
    const auto range = groupRange(group);
    return range && findKey(range->first, range->second, key) >= 0;
}

void MimeAppsList::set(const QString& group, const QString& key, const QString& value) {
    const QString line = key + u'=' + value;
    const auto range = groupRange(group);
    if (!range) {
        // One blank line sets the new group apart, unless the list is empty or already ends in a
        // blank line.
        if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty()) {
            lines_ << QString();
        }
        lines_ << u'[' + group + u']' << line;
        return;
    }
    const qsizetype found = findKey(range->first, range->second, key);
    if (found >= 0) {
        lines_[found] = line;
        return;
    }
    // After the group's last line that is not blank.
    qsizetype at = range->second;
    while (at > range->first && lines_[at - 1].trimmed().isEmpty()) {
        --at;
    }
    lines_.insert(at, line);
}

bool MimeAppsList::remove(const QString& group, const QString& key) {
    bool removed = false;
    // Removing a line moves the later ones up and shortens the group, so the range is looked up
    // afresh in each round.
    while (true) {
        const auto range = groupRange(group);
        const qsizetype found = range ? findKey(range->first, range->second, key) : -1;
        if (found < 0) {
            return removed;
        }
        lines_.removeAt(found);
        removed = true;
    }
}

std::optional<QString> MimeAppsList::checkWritable() const {
    const QFileInfo file(Target(path_));
    if (file.exists()) {
        if (!file.isWritable()) {
            return QStringLiteral("%1 に書き込めません。").arg(path_);
        }
        return std::nullopt;
    }
    QDir directory = file.absoluteDir();
    // This check has an effect: a missing directory is created here, parents included, before
    // anything is written.
    if (!directory.exists() && !directory.mkpath(QStringLiteral("."))) {
        return QStringLiteral("%1 を作れません。").arg(directory.path());
    }
    if (!QFileInfo(directory.path()).isWritable()) {
        return QStringLiteral("%1 に書き込めません。").arg(directory.path());
    }
    return std::nullopt;
}

std::optional<QString> MimeAppsList::save() const {
    if (auto refused = checkWritable()) {
        return refused;
    }
    // The text goes to a temporary file that commit() renames over the target; returning earlier
    // drops it.
    QSaveFile file(Target(path_));
    if (!file.open(QIODevice::WriteOnly)) {
        return QStringLiteral("%1 に書き込めません。").arg(path_);
    }
    const QByteArray text = lines_.isEmpty() ? QByteArray() : (lines_.join(u'\n') + u'\n').toUtf8();
    if (file.write(text) != text.size() || !file.commit()) {
        return QStringLiteral("%1 に書き込めません。").arg(path_);
    }
    return std::nullopt;
}

} // namespace kiri::app
