/*
 * Reads the XDG environment variables anew at each call and caches nothing. Single directories go
 * through Env and lists through EnvList, both of which reject relative paths before they fall back
 * to a default; ApplicationDirs builds on DataHome and DataDirs.
 */
#include "app/XdgDirectories.h"

#include <QDir>

namespace kiri::app {

namespace {

// A directory variable; the standard ignores one that is not absolute.
QString Env(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.startsWith(u'/') ? value : fallback;
}

QStringList EnvList(const char* name, const QString& fallback) {
    QStringList directories;
    // A value of ":/a::b" leaves only "/a": empty parts are skipped and "b" is not absolute. The
    // fallback serves only when nothing is left.
    for (const QString& directory : qEnvironmentVariable(name).split(u':', Qt::SkipEmptyParts)) {
        if (directory.startsWith(u'/')) {
            directories << directory;
        }
    }
    return directories.isEmpty() ? fallback.split(u':') : directories;
}

} // namespace

QString XdgDirectories::ConfigHome() {
    return Env("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
}

QStringList XdgDirectories::ConfigDirs() {
    return EnvList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
}

QString XdgDirectories::DataHome() {
    return Env("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
}

QStringList XdgDirectories::DataDirs() {
    return EnvList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
}

QStringList XdgDirectories::CurrentDesktops() {
    QStringList names;
    for (const QString& name :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts)) {
        names << name.toLower();
    }
    return names;
}

QStringList XdgDirectories::ApplicationDirs() {
    // The user's own directory goes in first, so a search in list order meets it before the shared
    // ones.
    QStringList directories{DataHome() + QStringLiteral("/applications")};
    for (const QString& directory : DataDirs()) {
        directories << directory + QStringLiteral("/applications");
    }
    return directories;
}

} // namespace kiri::app
