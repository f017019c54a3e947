#pragma once

#include "app/DesktopEntry.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kiri::app {

// What the user chose in the program box.
struct ProgramChoice {
    enum class Kind { Untitled, Entry, Command };
    Kind Kind = Kind::Untitled;
    QString DesktopId;   // Entry
    QStringList Command; // Command: the program and its own options
};

// The outcome of a change: whether it was made, and what to tell the user
// (why it was not, or that another program still opens the type).
struct AssociationResult {
    bool Done = false;
    QString Message;
};

// Which program opens the files of one extension, the freedesktop way: the
// extension's MIME type from the shared MIME database, its default desktop
// entry from the user's mimeapps.list files. An extension the database does
// not know gets a MIME type of ours; application/octet-stream never gets a
// default.
class ExtensionAssociation {
public:
    static constexpr const char16_t* Untitled = u"(無題)";

    // The extension without a leading ".".
    static QString Normalised(const QString& typed);
    // Why an extension cannot be associated; nothing when it can.
    static std::optional<QString> Refusal(const QString& extension);

    // The MIME type the extension's files have: the database's, else ours;
    // empty when neither knows it.
    static QString MimeTypeOf(const QString& extension);
    // The desktop entry that opens the extension's files now.
    static std::optional<QString> CurrentDefault(const QString& extension);

    // The program box's text read as a choice: "(無題)", an item's text or
    // its name before "(", a desktop id, a program's path (blanks kept),
    // or else a command line.
    static ProgramChoice Choose(const QString& text, const std::vector<DesktopEntry>& entries);

    // OK: the choice written for the extension, then the effective default
    // checked against it.
    static AssociationResult Apply(const QString& extension, const ProgramChoice& choice);
    // The default for the extension's type set to `desktopId` in the user's
    // mimeapps.list, and in each desktop-specific user file that sets one.
    static AssociationResult Associate(const QString& extension, const QString& desktopId);
    // The user's default for the type removed, with our MIME type if any.
    static AssociationResult Dissociate(const QString& extension);

    // The user's files a change of `mimeType` writes: mimeapps.list, then
    // the desktop-specific ones of $XDG_CONFIG_HOME that hold a default
    // for it.
    static QStringList UserFilesFor(const QString& mimeType);
};

} // namespace kiri::app
