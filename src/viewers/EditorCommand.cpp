/*
 * Splits the setting with QProcess::splitCommand and appends the path unsplit, so that a path with
 * blanks stays one argument.
 */
#include "viewers/EditorCommand.h"

#include <QProcess>

namespace kiri::viewers {

QStringList EditorCommand::For(const QString& editorSetting, const QString& filePath) {
    QStringList words = QProcess::splitCommand(editorSetting);
    if (words.isEmpty() || words.first().isEmpty()) {
        return {};
    }
    words << filePath;
    return words;
}

} // namespace kiri::viewers
