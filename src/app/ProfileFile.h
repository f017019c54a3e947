#pragma once

#include <QString>
#include <QStringList>

namespace kiri::app {

// The outcome of writing a profile file; `error` says why it failed.
struct ProfileWriteResult {
    bool ok = true;
    QString error;
};

// A sectioned settings file ("[Section]" lines, then "key=value" lines) with
// the semantics of the old private-profile calls:
//  - section and key names match without regard to case;
//  - a write replaces the value in place and keeps every other line (comments
//    and unknown keys too) in its order; a new key goes to the end of its
//    section, a new section to the end of the file;
//  - values are read without the blanks around them (and without one pair of
//    enclosing double quotes); a value that needs them is written quoted.
// The file is read as UTF-8 when it is valid UTF-8, else as Shift-JIS (code
// page 932, as Windows wrote it); it is always written as UTF-8. Writing goes
// to a temporary file that is renamed over the old one, so the file is
// always either the old or the new text.
//
// The object holds the file's lines in memory: Reload() reads the file
// again, writes change memory, and Commit() writes the file.
class ProfileFile {
public:
    explicit ProfileFile(QString path);

    const QString& path() const { return path_; }

    // Reads the file; a missing or unreadable file reads as empty.
    void Reload();
    // Whether the file existed at the last Reload.
    bool Exists() const { return existed_; }

    // The value, or `defaultValue` when the section or key is missing.
    // A key present with an empty value reads as "".
    QString GetString(const QString& section, const QString& key,
                      const QString& defaultValue = {}) const;
    bool HasKey(const QString& section, const QString& key) const;
    bool HasSection(const QString& section) const;
    // The section names in file order.
    QStringList Sections() const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    // Writes the lines to the file (creating its directory, mode 0700) when
    // anything changed since the last Reload or Commit.
    ProfileWriteResult Commit();
    bool HasChanges() const { return dirty_; }

    // Deletes the file, keeping its text as `path + ".old"` so that nothing
    // is lost; memory is emptied.
    ProfileWriteResult RemoveKeepingBackup();

    // The whole text as it would be written.
    QString Text() const;

private:
    qsizetype findSection(const QString& section) const;
    qsizetype findKey(qsizetype sectionLine, const QString& key) const;

    QString path_;
    QStringList lines_;
    bool existed_ = false;
    bool dirty_ = false;
};

// One-shot calls for code that reads or writes a single key: the file is read
// for each call, and a write is committed at once.
QString ReadProfileString(const QString& path, const QString& section, const QString& key,
                          const QString& defaultValue = {});
ProfileWriteResult WriteProfileString(const QString& path, const QString& section,
                                      const QString& key, const QString& value);

// $XDG_CONFIG_HOME/kiri/KIRI.INI, else ~/.config/kiri/KIRI.INI.
QString DefaultProfilePath();

} // namespace kiri::app
