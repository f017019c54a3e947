#pragma once

#include <QString>
#include <optional>

namespace kiri::app {

// MIME types kiri defines for extensions the shared MIME database does not
// know, one package file each in $XDG_DATA_HOME/mime/packages/, so that such
// an extension gets a default application of its own instead of one for
// application/octet-stream (which every unknown file has).
class OwnMimeTypes {
public:
    // "application/x-kiri-ext-" and the extension lower-cased; characters
    // other than letters, digits, "." "+" "-" written as "_" and hex.
    static QString TypeName(const QString& extension);
    static QString PackageFile(const QString& extension);
    // Our type for the extension, when we have defined one.
    static std::optional<QString> Defined(const QString& extension);

    // Writes the package file and updates the user's MIME database with
    // update-mime-database; the message when either failed.
    static std::optional<QString> Define(const QString& extension);
    // Removes our definition, when there is one, and updates the database.
    static std::optional<QString> Remove(const QString& extension);

private:
    static std::optional<QString> UpdateDatabase();
};

} // namespace kiri::app
