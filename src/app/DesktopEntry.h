#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace kiri::app {

// One installed desktop entry of type Application, as far as choosing and
// starting a program goes.
class DesktopEntry {
public:
    // The entry in `file` under the desktop id `id`; nothing when the file
    // is not a usable application: no [Desktop Entry] group, another Type,
    // Hidden=true (deleted), or an Exec that is missing or cannot be read.
    static std::optional<DesktopEntry> Load(const QString& file, const QString& id);

    QString Id;   // "org.example.Viewer.desktop"
    QString File; // where it is installed
    QString Name; // Name[ja] when the entry has one, else Name
    // Exec's words without field codes: the program and its own options.
    QStringList Command;
    bool NoDisplay = false;
    // Whether Exec takes files or URLs (%f, %F, %u, %U).
    bool OpensFiles = false;

    // The program part of the item text: the command's words joined by blanks.
    QString CommandText() const { return Command.join(u' '); }
    // "Name(program)", the program box's item.
    QString ItemText() const;
};

} // namespace kiri::app
