/*
 * Checks a default directory purely as text and trims its trailing slashes.
 */
#include "dialogs/SetupDirectory.h"

namespace kiri::dialogs {

std::optional<QString> SetupDirectory::Accept(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    if (!text.startsWith(u'/')) {
        return std::nullopt;
    }
    QString path = text;
    // The size test keeps the root: "///" shrinks to "/" and never to an empty text, which would
    // mean no directory.
    while (path.size() > 1 && path.endsWith(u'/')) {
        path.chop(1);
    }
    return path;
}

} // namespace kiri::dialogs
