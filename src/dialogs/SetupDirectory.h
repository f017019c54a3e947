#pragma once

#include <QString>
#include <optional>

namespace kiri::dialogs {

// The default directories of the setup dialog (DefFile, DefDir, DefPack):
// empty, or an absolute path. A trailing "/" is dropped except from the
// root, so "/" stays and "/tmp/" becomes "/tmp". Whether the directory
// exists is not asked: it may be a volume mounted later.
class SetupDirectory {
public:
    // The text to store, or nothing when it is refused (a relative path).
    static std::optional<QString> Accept(const QString& text);
};

} // namespace kiri::dialogs
