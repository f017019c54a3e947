#include "viewers/DefaultApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QTextStream>
#include <map>

namespace kiri::viewers {

namespace {

using Groups = std::map<QString, std::map<QString, QString>>;

// The groups and keys of a desktop-entry style file (mimeapps.list, .desktop).
Groups ReadKeyFile(const QString& path) {
    Groups groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return groups;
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
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0 || group.isEmpty()) {
            continue;
        }
        groups[group].emplace(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return groups;
}

QString Env(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QStringList EnvList(const char* name, const QString& fallback) {
    return Env(name, fallback).split(u':', Qt::SkipEmptyParts);
}

QString ConfigHome() {
    return Env("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
}

QString DataHome() {
    return Env("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
}

QStringList DataDirs() {
    return EnvList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
}

// The desktop names of XDG_CURRENT_DESKTOP, lower-cased as the files are named.
QStringList Desktops() {
    QStringList names;
    for (const QString& name : EnvList("XDG_CURRENT_DESKTOP", {})) {
        names << name.toLower();
    }
    return names;
}

// A directory's desktop-specific mimeapps.list files, then its own.
void AddMimeApps(QStringList& files, const QString& directory) {
    for (const QString& desktop : Desktops()) {
        files << directory + u'/' + desktop + QStringLiteral("-mimeapps.list");
    }
    files << directory + QStringLiteral("/mimeapps.list");
}

bool IsFieldCode(const QString& word) {
    static const QString codes = QStringLiteral("fFuUdDnNickvm");
    return word.size() == 2 && word[0] == u'%' && codes.contains(word[1]);
}

} // namespace

QStringList DefaultApplication::MimeAppsFiles() {
    QStringList files;
    AddMimeApps(files, ConfigHome());
    for (const QString& directory : EnvList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"))) {
        AddMimeApps(files, directory);
    }
    AddMimeApps(files, DataHome() + QStringLiteral("/applications"));
    for (const QString& directory : DataDirs()) {
        AddMimeApps(files, directory + QStringLiteral("/applications"));
    }
    return files;
}

QString DefaultApplication::DesktopEntryFile(const QString& desktopId) {
    if (desktopId.isEmpty() || desktopId.contains(u'/')) {
        return {};
    }
    QStringList directories{DataHome()};
    directories << DataDirs();
    // "vendor-app.desktop" may also be installed as vendor/app.desktop.
    QString nested = desktopId;
    nested.replace(u'-', u'/');
    for (const QString& directory : directories) {
        for (const QString& name : {desktopId, nested}) {
            const QString path = directory + QStringLiteral("/applications/") + name;
            if (QFileInfo(path).isFile()) {
                return path;
            }
        }
    }
    return {};
}

QStringList DefaultApplication::CommandOf(const QString& desktopFile, const QString& filePath) {
    const Groups groups = ReadKeyFile(desktopFile);
    const auto entry = groups.find(QStringLiteral("Desktop Entry"));
    if (entry == groups.end()) {
        return {};
    }
    const auto value = [&](const QString& key) {
        const auto found = entry->second.find(key);
        return found == entry->second.end() ? QString() : found->second;
    };
    if (value(QStringLiteral("Hidden")) == QStringLiteral("true") ||
        value(QStringLiteral("Type")) != QStringLiteral("Application")) {
        return {};
    }
    QStringList command;
    for (QString word : QProcess::splitCommand(value(QStringLiteral("Exec")))) {
        if (IsFieldCode(word)) {
            continue;
        }
        command << word.replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    if (!command.isEmpty()) {
        command << filePath;
    }
    return command;
}

std::optional<ApplicationCommand> DefaultApplication::ForMimeType(const QString& mimeType,
                                                                  const QString& filePath) {
    QStringList types{mimeType};
    const QMimeType known = QMimeDatabase().mimeTypeForName(mimeType);
    if (known.isValid()) {
        types << known.name() << known.aliases();
    }
    const QStringList files = MimeAppsFiles();
    for (const QString& group :
         {QStringLiteral("Default Applications"), QStringLiteral("Added Associations")}) {
        for (const QString& file : files) {
            const Groups groups = ReadKeyFile(file);
            const auto found = groups.find(group);
            if (found == groups.end()) {
                continue;
            }
            for (const QString& type : types) {
                const auto listed = found->second.find(type);
                if (listed == found->second.end()) {
                    continue;
                }
                for (const QString& id : listed->second.split(u';', Qt::SkipEmptyParts)) {
                    QStringList command = CommandOf(DesktopEntryFile(id.trimmed()), filePath);
                    if (!command.isEmpty()) {
                        const QString program = command.takeFirst();
                        return ApplicationCommand{id.trimmed(), program, command};
                    }
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<ApplicationCommand> DefaultApplication::ForFile(const QString& filePath) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(filePath);
    if (!type.isValid()) {
        return std::nullopt;
    }
    return ForMimeType(type.name(), filePath);
}

} // namespace kiri::viewers
