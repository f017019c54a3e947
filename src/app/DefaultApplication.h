#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace kiri::app {

// A desktop entry's command for opening one file: the program and its
// arguments, the file last.
struct ApplicationCommand {
    QString DesktopId; // "org.example.Viewer.desktop"
    QString Program;
    QStringList Arguments;
};

// The default application of a file's MIME type, looked up the freedesktop
// way: the MIME type from the shared MIME database, then the
// [Default Applications] (else [Added Associations]) of the mimeapps.list
// files in the standard's order, desktop-specific ones first, and the first
// listed desktop entry that is installed. The environment (XDG_CONFIG_HOME,
// XDG_CONFIG_DIRS, XDG_DATA_HOME, XDG_DATA_DIRS, XDG_CURRENT_DESKTOP) is
// read at each call.
class DefaultApplication {
public:
    // The command that opens `filePath`; nothing when no application is set.
    static std::optional<ApplicationCommand> ForFile(const QString& filePath);
    static std::optional<ApplicationCommand> ForMimeType(const QString& mimeType,
                                                         const QString& filePath);

    // The mimeapps.list files in their order of precedence.
    static QStringList MimeAppsFiles();
    // The installed desktop entry of an id; empty when none.
    static QString DesktopEntryFile(const QString& desktopId);
    // A desktop entry's Exec split into words without its field codes, with
    // `filePath` as one more argument; empty when it has none or is hidden.
    static QStringList CommandOf(const QString& desktopFile, const QString& filePath);
};

} // namespace kiri::app
