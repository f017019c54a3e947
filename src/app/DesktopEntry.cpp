/*
 * Reads a desktop file's main group into a DesktopEntry, or gives nothing when it cannot start a
 * program. The group is checked first and Exec is split next, so fields are filled only for a
 * usable entry.
 */
#include "app/DesktopEntry.h"

#include "app/DesktopExec.h"
#include "app/KeyFile.h"

namespace kiri::app {

namespace {

const QString kGroup = QStringLiteral("Desktop Entry");

bool TakesFiles(const QString& exec) {
    for (const char* code : {"%f", "%F", "%u", "%U"}) {
        if (exec.contains(QLatin1String(code))) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::Load(const QString& file, const QString& id) {
    const KeyFile keys = KeyFile::Read(file);
    if (!keys.hasGroup(kGroup) || keys.value(kGroup, QStringLiteral("Type")) != u"Application" ||
        keys.value(kGroup, QStringLiteral("Hidden")) == u"true") {
        return std::nullopt;
    }
    // Taken raw, since DesktopExec::Split removes the string escapes itself.
    const QString exec = keys.value(kGroup, QStringLiteral("Exec"));
    const auto command = DesktopExec::Split(exec);
    if (!command) {
        return std::nullopt;
    }
    DesktopEntry entry;
    entry.Id = id;
    entry.File = file;
    entry.Name = keys.string(kGroup, QStringLiteral("Name[ja]"));
    if (entry.Name.isEmpty()) {
        entry.Name = keys.string(kGroup, QStringLiteral("Name"));
    }
    entry.Command = *command;
    // Only recorded: unlike Hidden, it does not make the entry unusable.
    entry.NoDisplay = keys.value(kGroup, QStringLiteral("NoDisplay")) == u"true";
    // Looks at the raw Exec because Command no longer holds the field codes.
    entry.OpensFiles = TakesFiles(exec);
    return entry;
}

QString DesktopEntry::ItemText() const {
    return Name + u'(' + CommandText() + u')';
}

} // namespace kiri::app
