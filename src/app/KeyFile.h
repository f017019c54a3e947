#pragma once

#include <QString>
#include <map>

namespace kiri::app {

// The groups and keys of a desktop-entry style file (desktop entries,
// mimeapps.list), read once. Comments and lines outside a group are passed
// over; the first of two equal keys in a group counts.
class KeyFile {
public:
    using Group = std::map<QString, QString>;

    // An unreadable or missing file reads as one without groups.
    static KeyFile Read(const QString& path);

    bool hasGroup(const QString& group) const { return groups_.contains(group); }
    // The group's keys; nullptr when the file has no such group.
    const Group* group(const QString& group) const;
    // The raw value; empty when absent.
    QString value(const QString& group, const QString& key) const;
    // A string value with its escapes (\s \n \t \r \\) undone.
    QString string(const QString& group, const QString& key) const;

    // Undoes the escapes of a string value.
    static QString Unescape(const QString& value);

private:
    std::map<QString, Group> groups_;
};

} // namespace kiri::app
