#pragma once

#include <QString>
#include <QStringList>

namespace kiri::app {

// The freedesktop base directories, read from the environment at each call
// (XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DATA_HOME, XDG_DATA_DIRS) with the
// standard's defaults, and the desktops of XDG_CURRENT_DESKTOP.
class XdgDirectories {
public:
    static QString ConfigHome();
    static QStringList ConfigDirs();
    static QString DataHome();
    static QStringList DataDirs();
    // The desktop names, lower-cased as desktop-specific files are named.
    static QStringList CurrentDesktops();
    // $XDG_DATA_HOME/applications, then each data directory's.
    static QStringList ApplicationDirs();
};

} // namespace kiri::app
