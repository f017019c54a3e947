#pragma once

#include <QString>
#include <QStringList>

namespace kiri::app {

// Desktop entries kiri writes into $XDG_DATA_HOME/applications/ for programs
// chosen by path or typed as a command, so that mimeapps.list can name them.
class OwnDesktopEntries {
public:
    struct Made {
        QString DesktopId; // empty when it failed
        QString Message;   // why it failed
    };

    // The entry that runs `command` (the program and its own options) with
    // the file as its last argument: an entry of ours that already runs it,
    // else a new one named after the program. A program without "/" is
    // looked up in PATH; one that is not an executable file is refused.
    static Made ForCommand(const QStringList& command);
};

} // namespace kiri::app
