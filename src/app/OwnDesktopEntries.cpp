/*
 * Turns a typed command into the id of a desktop entry. The program is resolved to an absolute
 * path and checked, then file names are tried in order until one holds an entry for the same
 * command, which is reused, or is free, and a new entry is written there. Each failure returns an
 * empty id with a message for the user.
 */
#include "app/OwnDesktopEntries.h"

#include "app/DesktopEntry.h"
#include "app/DesktopExec.h"
#include "app/InstalledApplications.h"
#include "app/XdgDirectories.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace kiri::app {

namespace {

// The id's middle part: the program's name in letters, digits and "_".
QString IdStem(const QString& program) {
    QString stem;
    for (const QChar c : QFileInfo(program).fileName()) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'0' && c <= u'9') || c == u'_';
        // "my-tool.sh" gives "my_tool_sh". Different programs can share a stem; the number added
        // in ForCommand keeps their entries apart.
        stem += plain ? c : u'_';
    }
    return stem.isEmpty() ? QStringLiteral("program") : stem;
}

QString EntryText(const QStringList& command) {
    QStringList words;
    for (const QString& word : command) {
        // There are two layers: each word is quoted for the command line first, then the joined
        // line is escaped as a value. "%f" is added after the quoting because a field code must
        // stand outside quotes.
        words << DesktopExec::Quote(word);
    }
    const QString name = QFileInfo(command.first()).fileName();
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=") +
           DesktopExec::EscapeValue(name) + QStringLiteral("\nExec=") +
           DesktopExec::EscapeValue(words.join(u' ') + QStringLiteral(" %f")) +
           QStringLiteral("\nNoDisplay=true\n");
}

} // namespace

OwnDesktopEntries::Made OwnDesktopEntries::ForCommand(const QStringList& typed) {
    if (typed.isEmpty() || typed.first().isEmpty()) {
        return {{}, QStringLiteral("プログラムを指定してください。")};
    }
    QStringList command = typed;
    if (!command.first().contains(u'/')) {
        const QString found = QStandardPaths::findExecutable(command.first());
        if (found.isEmpty()) {
            return {{}, QStringLiteral("プログラム「%1」が見つかりません。").arg(typed.first())};
        }
        command.first() = found;
    }
    const QFileInfo program(command.first());
    if (!program.isFile() || !program.isExecutable()) {
        return {{},
                QStringLiteral("「%1」は実行できるプログラムではありません。").arg(typed.first())};
    }
    // Made absolute before the comparison and the writing below, so that the entry does not depend
    // on the directory the command was typed in.
    command.first() = program.absoluteFilePath();

    const QString directory = XdgDirectories::DataHome() + QStringLiteral("/applications");
    if (!QDir().mkpath(directory)) {
        return {{}, QStringLiteral("%1 を作れません。").arg(directory)};
    }
    const QString base = QLatin1String(InstalledApplications::OwnPrefix) + IdStem(command.first());
    // The first name has no number, then "-2", "-3" and so on follow. A file that holds another
    // command or cannot be loaded is passed over, not overwritten.
    for (int number = 1;; ++number) {
        const QString id = base + (number == 1 ? QString() : QStringLiteral("-%1").arg(number)) +
                           QStringLiteral(".desktop");
        const QString path = directory + u'/' + id;
        if (QFileInfo::exists(path)) {
            const auto existing = DesktopEntry::Load(path, id);
            if (existing && existing->Command == command) {
                return {id, {}};
            }
            continue;
        }
        QSaveFile file(path);
        const QByteArray text = EntryText(command).toUtf8();
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
            return {{}, QStringLiteral("%1 に書き込めません。").arg(path)};
        }
        return {id, {}};
    }
}

} // namespace kiri::app
