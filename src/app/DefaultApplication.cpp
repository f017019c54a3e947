/*
 * Finds the program that opens a file by going from its MIME type through the mimeapps.list files
 * to an installed desktop entry, whose Exec words become the command. ForFile only determines the
 * type and hands over to ForMimeType, which tries ids until one yields a command. Nothing is
 * cached here, so each lookup reads the files again.
 */
#include "app/DefaultApplication.h"

#include "app/DesktopEntry.h"
#include "app/KeyFile.h"
#include "app/XdgDirectories.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace kiri::app {

namespace {

// A directory's desktop-specific mimeapps.list files, then its own.
void AddMimeApps(QStringList& files, const QString& directory) {
    for (const QString& desktop : XdgDirectories::CurrentDesktops()) {
        files << directory + u'/' + desktop + QStringLiteral("-mimeapps.list");
    }
    files << directory + QStringLiteral("/mimeapps.list");
}

} // namespace

// The user's configuration directory comes first, then the system's, then the applications
// directories; ForMimeType takes the first usable hit, so this order decides which setting wins.
QStringList DefaultApplication::MimeAppsFiles() {
    QStringList files;
    AddMimeApps(files, XdgDirectories::ConfigHome());
    for (const QString& directory : XdgDirectories::ConfigDirs()) {
        AddMimeApps(files, directory);
    }
    for (const QString& directory : XdgDirectories::ApplicationDirs()) {
        AddMimeApps(files, directory);
    }
    return files;
}

QString DefaultApplication::DesktopEntryFile(const QString& desktopId) {
    // A slash would let the id name a path of its own, so such ids count as not installed.
    if (desktopId.isEmpty() || desktopId.contains(u'/')) {
        return {};
    }
    // "vendor-app.desktop" may also be installed as vendor/app.desktop.
    QString nested = desktopId;
    nested.replace(u'-', u'/');
    // Directories are the outer loop, so a nested file in an earlier directory wins over a flat
    // one in a later directory.
    for (const QString& directory : XdgDirectories::ApplicationDirs()) {
        for (const QString& name : {desktopId, nested}) {
            const QString path = directory + u'/' + name;
            if (QFileInfo(path).isFile()) {
                return path;
            }
        }
    }
    return {};
}

QStringList DefaultApplication::CommandOf(const QString& desktopFile, const QString& filePath) {
    // The id is left empty because only Command is used from this entry.
    const auto entry = DesktopEntry::Load(desktopFile, {});
    if (!entry) {
        return {};
    }
    return entry->Command + QStringList{filePath};
}

std::optional<ApplicationCommand> DefaultApplication::ForMimeType(const QString& mimeType,
                                                                  const QString& filePath) {
    QStringList types{mimeType};
    const QMimeType known = QMimeDatabase().mimeTypeForName(mimeType);
    if (known.isValid()) {
        // The given name may itself be an alias, so the main name and the other aliases are looked
        // up too; a repeated name does no harm.
        types << known.name() << known.aliases();
    }
    const QStringList files = MimeAppsFiles();
    // Groups are the outer loop, so a default in the last file still wins over an added
    // association in the first.
    for (const QString& group :
         {QStringLiteral("Default Applications"), QStringLiteral("Added Associations")}) {
        for (const QString& file : files) {
            const KeyFile keys = KeyFile::Read(file);
            const KeyFile::Group* listing = keys.group(group);
            if (listing == nullptr) {
                continue;
            }
            for (const QString& type : types) {
                const auto listed = listing->find(type);
                if (listed == listing->end()) {
                    continue;
                }
                for (const QString& id : listed->second.split(u';', Qt::SkipEmptyParts)) {
                    QStringList command = CommandOf(DesktopEntryFile(id.trimmed()), filePath);
                    if (!command.isEmpty()) {
                        // CommandOf returns the program first and the file last, so what remains
                        // after this is the argument list.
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

} // namespace kiri::app
