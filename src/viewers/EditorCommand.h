#pragma once

#include <QString>
#include <QStringList>

namespace kiri::viewers {

// The designated editor's command for one file: the Editor setting split
// into words the way a shell would (quotes group, no expansion), the file
// one more argument. Empty when the setting names no program.
class EditorCommand {
public:
    static QStringList For(const QString& editorSetting, const QString& filePath);
};

} // namespace kiri::viewers
