/*
 * Parses UTF-8 key files into a map of groups and answers lookups from it. Values are stored raw,
 * and escapes are undone only when string() or Unescape() is called, so callers of value() see the
 * backslashes.
 */
#include "app/KeyFile.h"

#include <QFile>
#include <QTextStream>

namespace kiri::app {

KeyFile KeyFile::Read(const QString& path) {
    KeyFile read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return read;
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QString group;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2);
            // Enters the group even if no key follows, so hasGroup() sees an empty one. A repeated
            // header carries on filling the same group.
            read.groups_[group];
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Passes over a line without "=" (-1) and one whose key is empty (0).
        if (equals <= 0 || group.isEmpty()) {
            continue;
        }
        // The first "=" splits the line: "Exec=env A=1 app" gives the value "env A=1 app". emplace
        // leaves a key already present untouched.
        read.groups_[group].emplace(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return read;
}

const KeyFile::Group* KeyFile::group(const QString& group) const {
    const auto found = groups_.find(group);
    return found == groups_.end() ? nullptr : &found->second;
}

QString KeyFile::value(const QString& group, const QString& key) const {
    const Group* keys = this->group(group);
    if (keys == nullptr) {
        return {};
    }
    const auto found = keys->find(key);
    return found == keys->end() ? QString() : found->second;
}

QString KeyFile::string(const QString& group, const QString& key) const {
    return Unescape(value(group, key));
}

QString KeyFile::Unescape(const QString& value) {
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        // Both characters are consumed together, so an escaped backslash followed by "s" gives a
        // backslash and "s", not a blank.
        const QChar next = value[++i];
        switch (next.unicode()) {
        case u's':
            text += u' ';
            break;
        case u'n':
            text += u'\n';
            break;
        case u't':
            text += u'\t';
            break;
        case u'r':
            text += u'\r';
            break;
        case u'\\':
            text += u'\\';
            break;
        default:
            // An unknown escape is kept as it stands.
            text += u'\\';
            text += next;
            break;
        }
    }
    return text;
}

} // namespace kiri::app
