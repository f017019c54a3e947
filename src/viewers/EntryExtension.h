#pragma once

#include <QString>

namespace kiri::viewers {

// The extension by which an entry is viewed or run: the last one of the
// member's true name, upper-cased, so that "photo.bmp" and "scan.2024.BMP"
// are both "BMP"; empty for a name without one (".profile" has none).
class EntryExtension {
public:
    static QString Of(const QString& memberPath);
    // Whether `memberPath` has the extension `upper` ("BMP", "TXT").
    static bool Is(const QString& memberPath, const QString& upper);
};

} // namespace kiri::viewers
