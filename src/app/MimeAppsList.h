#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace kiri::app {

// One mimeapps.list opened for a change: its lines are kept as they are,
// comments, unknown groups and keys included, and only the key changed is
// rewritten. A missing file reads as empty and is created on saving.
class MimeAppsList {
public:
    static constexpr const char* DefaultGroup = "Default Applications";

    // Nothing but the message when the file exists and cannot be read.
    static std::optional<MimeAppsList> Open(const QString& path, QString* error);

    const QString& path() const { return path_; }
    // The key's value in `group`; empty when it has none.
    QString value(const QString& group, const QString& key) const;
    bool has(const QString& group, const QString& key) const;
    // Replaces the key's line, or adds one at the end of the group (the
    // group at the end of the file when it has none).
    void set(const QString& group, const QString& key, const QString& value);
    // Removes every line of the key in `group`; whether there was one.
    bool remove(const QString& group, const QString& key);

    // Whether the file (or its directory, for a new one) can be written.
    std::optional<QString> checkWritable() const;
    // Writes the file in place of the old one at once; the message when it
    // could not, the old file then left as it was.
    std::optional<QString> save() const;

private:
    // The lines of `group` from its header to the next header: [first, end).
    std::optional<std::pair<qsizetype, qsizetype>> groupRange(const QString& group) const;
    qsizetype findKey(qsizetype first, qsizetype end, const QString& key) const;

    QString path_;
    QStringList lines_;
};

} // namespace kiri::app
