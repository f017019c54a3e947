/*
 * Reads and changes which program opens files of an extension, working through the extension's
 * MIME type and the user's mimeapps.list files. Choose turns the program box's text into a choice,
 * and Apply carries it out through Associate or Dissociate. Both resolve the type, open and check
 * the files to be changed, and only then save them. Associate may first have a type defined for an
 * unknown extension, and Dissociate asks for that definition's removal at the end.
 */
#include "app/ExtensionAssociation.h"

#include "app/DefaultApplication.h"
#include "app/MimeAppsList.h"
#include "app/OwnDesktopEntries.h"
#include "app/OwnMimeTypes.h"
#include "app/XdgDirectories.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <algorithm>

namespace kiri::app {

namespace {

const QString kDefaults = QLatin1String(MimeAppsList::DefaultGroup);
const QString kOctetStream = QStringLiteral("application/octet-stream");

// The files a change writes, opened and checked before any is written, so
// that one unwritable file leaves all of them as they were.
std::optional<std::vector<MimeAppsList>> OpenAll(const QStringList& paths, QString* error) {
    // The error pointer must not be null, as a refusal is written through it.
    std::vector<MimeAppsList> lists;
    for (const QString& path : paths) {
        auto list = MimeAppsList::Open(path, error);
        if (!list) {
            return std::nullopt;
        }
        if (auto refused = list->checkWritable()) {
            *error = *refused;
            return std::nullopt;
        }
        lists.push_back(std::move(*list));
    }
    return lists;
}

std::optional<QString> SaveAll(const std::vector<MimeAppsList>& lists) {
    // Stops at the first failure; lists saved before it keep their new content.
    for (const MimeAppsList& list : lists) {
        if (auto failed = list.save()) {
            return failed;
        }
    }
    return std::nullopt;
}

// The type's name and its aliases: a default may be set under any of them.
QStringList NamesOf(const QString& mimeType) {
    // The given name stays first, which Associate relies on when it skips it to reach the aliases.
    QStringList names{mimeType};
    const QMimeType known = QMimeDatabase().mimeTypeForName(mimeType);
    if (known.isValid()) {
        for (const QString& alias : known.aliases()) {
            if (!names.contains(alias)) {
                names << alias;
            }
        }
    }
    return names;
}

QString NameOf(const QString& desktopId) {
    const auto entry =
        DesktopEntry::Load(DefaultApplication::DesktopEntryFile(desktopId), desktopId);
    // Meant for messages, so an entry that cannot be loaded or has no name shows as its id.
    return entry && !entry->Name.isEmpty() ? entry->Name : desktopId;
}

} // namespace

QString ExtensionAssociation::Normalised(const QString& typed) {
    // Only one leading dot goes, so ".tar.gz" becomes "tar.gz".
    const QString trimmed = typed.trimmed();
    return trimmed.startsWith(u'.') ? trimmed.mid(1) : trimmed;
}

// A returned text means the extension is refused; an empty optional means it is accepted. Inner
// dots pass, so "tar.gz" is valid, but wildcard characters and path separators are not.
std::optional<QString> ExtensionAssociation::Refusal(const QString& extension) {
    if (extension.isEmpty()) {
        return QStringLiteral("拡張子を入力してください。");
    }
    for (const QChar c : extension) {
        if (c.isSpace() || c.category() == QChar::Other_Control ||
            QStringLiteral("/*?[]\\").contains(c)) {
            return QStringLiteral("拡張子に使えない文字が含まれています。");
        }
    }
    return std::nullopt;
}

QString ExtensionAssociation::MimeTypeOf(const QString& extension) {
    if (Refusal(extension)) {
        return {};
    }
    // The database is asked about a made-up name such as "x.lzh"; matching goes by name alone, so
    // no such file has to exist.
    const QList<QMimeType> types =
        QMimeDatabase().mimeTypesForFileName(QStringLiteral("x.") + extension);
    for (const QMimeType& type : types) {
        // This generic type stands for unknown data, and a default set on it would reach far
        // beyond this extension.
        if (type.isValid() && type.name() != kOctetStream) {
            return type.name();
        }
    }
    // Falls back to a type that Associate had defined earlier; an empty result tells callers the
    // extension has no type yet.
    return OwnMimeTypes::Defined(extension).value_or(QString());
}

std::optional<QString> ExtensionAssociation::CurrentDefault(const QString& extension) {
    const QString type = MimeTypeOf(extension);
    if (type.isEmpty()) {
        return std::nullopt;
    }
    // The path only fills the command's file argument. Just the desktop id is used, so nothing is
    // opened.
    const auto application = DefaultApplication::ForMimeType(type, QStringLiteral("/dev/null"));
    if (!application) {
        return std::nullopt;
    }
    return application->DesktopId;
}

// Tries the readings of the text from the most exact to the loosest: the untitled item, an
// existing file, a listed item or id, an installed id, a listed name, and finally a command line.
ProgramChoice ExtensionAssociation::Choose(const QString& text,
                                           const std::vector<DesktopEntry>& entries) {
    const QString trimmed = text.trimmed();
    if (trimmed == QStringView(Untitled)) {
        return {};
    }
    // A program's path as the file dialog gives it, blanks and all.
    if (trimmed.startsWith(u'/') && QFileInfo(trimmed).isFile()) {
        return {ProgramChoice::Kind::Command, {}, {trimmed}};
    }
    for (const DesktopEntry& entry : entries) {
        if (entry.ItemText() == trimmed || entry.Id == trimmed) {
            return {ProgramChoice::Kind::Entry, entry.Id, {}};
        }
    }
    // A default outside the list (one kept out of the menus) shows as its id.
    if (trimmed.endsWith(QLatin1String(".desktop")) &&
        !DefaultApplication::DesktopEntryFile(trimmed).isEmpty()) {
        return {ProgramChoice::Kind::Entry, trimmed, {}};
    }
    const qsizetype open = trimmed.indexOf(u'(');
    // Reached when the part in brackets was edited: "Viewer(abc)" still selects the entry named
    // Viewer. With equal names the first entry wins, and a text starting with a bracket has no
    // name to compare.
    if (open > 0) {
        const QString name = trimmed.left(open);
        for (const DesktopEntry& entry : entries) {
            if (entry.Name == name) {
                return {ProgramChoice::Kind::Entry, entry.Id, {}};
            }
        }
    }
    // Double quotes keep blanks together here, so viewer "my file" gives two words; an empty text
    // gives an empty command.
    return {ProgramChoice::Kind::Command, {}, QProcess::splitCommand(trimmed)};
}

AssociationResult ExtensionAssociation::Apply(const QString& extension,
                                              const ProgramChoice& choice) {
    if (auto refused = Refusal(extension)) {
        return {false, *refused};
    }
    switch (choice.Kind) {
    case ProgramChoice::Kind::Untitled:
        return Dissociate(extension);
    case ProgramChoice::Kind::Entry:
        return Associate(extension, choice.DesktopId);
    case ProgramChoice::Kind::Command:
        break;
    }
    // A mimeapps.list names programs by desktop id only, so a bare command first needs a desktop
    // entry. An empty id means that failed, and Message says why.
    const auto made = OwnDesktopEntries::ForCommand(choice.Command);
    if (made.DesktopId.isEmpty()) {
        return {false, made.Message};
    }
    return Associate(extension, made.DesktopId);
}

// The general file is always included. A desktop-specific one is added only when it already has a
// default for the type, because it takes precedence and would hide the new setting.
QStringList ExtensionAssociation::UserFilesFor(const QString& mimeType) {
    const QString home = XdgDirectories::ConfigHome();
    QStringList files{home + QStringLiteral("/mimeapps.list")};
    for (const QString& desktop : XdgDirectories::CurrentDesktops()) {
        const QString path = home + u'/' + desktop + QStringLiteral("-mimeapps.list");
        QString ignored;
        const auto list = MimeAppsList::Open(path, &ignored);
        const QStringList names = NamesOf(mimeType);
        // A file that cannot be opened is listed as well, so that OpenAll meets the same failure
        // and reports it; the message is dropped here for that reason.
        if (!list || std::any_of(names.begin(), names.end(),
                                 [&](const QString& name) { return list->has(kDefaults, name); })) {
            files << path;
        }
    }
    return files;
}

AssociationResult ExtensionAssociation::Associate(const QString& extension,
                                                  const QString& desktopId) {
    if (auto refused = Refusal(extension)) {
        return {false, *refused};
    }
    const QString file = DefaultApplication::DesktopEntryFile(desktopId);
    if (file.isEmpty()) {
        return {false,
                QStringLiteral("プログラム「%1」はインストールされていません。").arg(desktopId)};
    }
    // An installed entry can still be unusable, for example hidden or without Exec. The lookup
    // would pass over it, so it is refused before anything is written.
    if (!DesktopEntry::Load(file, desktopId)) {
        return {false, QStringLiteral("プログラム「%1」のデスクトップエントリは使えません。\n%2")
                           .arg(desktopId, file)};
    }
    QString type = MimeTypeOf(extension);
    if (type.isEmpty()) {
        if (auto failed = OwnMimeTypes::Define(extension)) {
            return {false, *failed};
        }
        // Uses the name directly rather than asking MimeTypeOf again after the definition.
        type = OwnMimeTypes::TypeName(extension);
    }
    QString error;
    auto lists = OpenAll(UserFilesFor(type), &error);
    if (!lists) {
        return {false, error};
    }
    // An alias's key would stand beside ours; the type's own name replaces it.
    for (MimeAppsList& list : *lists) {
        for (const QString& alias : NamesOf(type).mid(1)) {
            list.remove(kDefaults, alias);
        }
        // The value is a list of ids separated by semicolons, here with one id; the reader skips
        // the empty part after the last one.
        list.set(kDefaults, type, desktopId + u';');
    }
    if (auto failed = SaveAll(*lists)) {
        return {false, *failed};
    }
    // Checks the outcome with the same lookup that opens files, as another setting may still win.
    // In that case the result is a success with a message, so callers should look at the message
    // too.
    const auto effective = DefaultApplication::ForMimeType(type, QStringLiteral("/dev/null"));
    if (!effective || effective->DesktopId != desktopId) {
        const QString other =
            effective ? QStringLiteral("「%1」で開かれます。").arg(NameOf(effective->DesktopId))
                      : QStringLiteral("選んだプログラムでは開かれません。");
        return {true,
                QStringLiteral("関連付けを書き込みましたが、%1 のファイルは%2").arg(type, other)};
    }
    return {true, {}};
}

// Removes defaults from the user's own files only, so a system-wide default or an added
// association can still supply a program afterwards.
AssociationResult ExtensionAssociation::Dissociate(const QString& extension) {
    if (auto refused = Refusal(extension)) {
        return {false, *refused};
    }
    const QString type = MimeTypeOf(extension);
    if (type.isEmpty()) {
        return {true, {}};
    }
    QString error;
    auto lists = OpenAll(UserFilesFor(type), &error);
    if (!lists) {
        return {false, error};
    }
    std::vector<MimeAppsList> changed;
    for (MimeAppsList& list : *lists) {
        bool removed = false;
        for (const QString& name : NamesOf(type)) {
            // The call stands before the || so that it runs for every name; the other way round,
            // the first removal would leave the remaining aliases in place.
            removed = list.remove(kDefaults, name) || removed;
        }
        // Lists without a matching default are not saved, so their files stay untouched.
        if (removed) {
            changed.push_back(std::move(list));
        }
    }
    if (auto failed = SaveAll(changed)) {
        return {false, *failed};
    }
    // Comes after saving: should that fail, the definition is still there and a second attempt can
    // find the type by it.
    if (auto failed = OwnMimeTypes::Remove(extension)) {
        return {false, *failed};
    }
    return {true, {}};
}

} // namespace kiri::app
