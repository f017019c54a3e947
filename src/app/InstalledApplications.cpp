/*
 * Gathers the desktop entries that can open files, directory by directory in the order
 * XdgDirectories gives, then sorts them for display. An id is claimed before its entry is loaded,
 * so a file rejected afterwards still blocks later ones with the same id.
 */
#include "app/InstalledApplications.h"

#include "app/XdgDirectories.h"

#include <QDir>
#include <QDirIterator>
#include <algorithm>
#include <set>

namespace kiri::app {

std::vector<DesktopEntry> InstalledApplications::List() {
    std::vector<DesktopEntry> entries;
    std::set<QString> seen;
    for (const QString& directory : XdgDirectories::ApplicationDirs()) {
        const QDir root(directory);
        QDirIterator files(directory, {QStringLiteral("*.desktop")}, QDir::Files,
                           QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        QStringList paths;
        while (files.hasNext()) {
            paths << files.next();
        }
        // Sorted because the iterator promises no order and two paths can give one id:
        // "a-b.desktop" and "a/b.desktop" both become "a-b.desktop". The first in this order wins,
        // here "a-b.desktop", so the result is the same on each run.
        paths.sort();
        for (const QString& path : paths) {
            QString id = root.relativeFilePath(path);
            id.replace(u'/', u'-');
            if (!seen.insert(id).second) {
                continue;
            }
            auto entry = DesktopEntry::Load(path, id);
            if (!entry || !entry->OpensFiles || entry->Name.isEmpty()) {
                continue;
            }
            if (entry->NoDisplay && !id.startsWith(QLatin1String(OwnPrefix))) {
                continue;
            }
            entries.push_back(std::move(*entry));
        }
    }
    std::sort(entries.begin(), entries.end(), [](const DesktopEntry& a, const DesktopEntry& b) {
        const int byName = a.Name.compare(b.Name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.Id < b.Id;
    });
    return entries;
}

} // namespace kiri::app
