/*
 * Launches a program through a short-lived QProcess; an empty program name is refused with false,
 * and otherwise the result tells only whether the launch succeeded.
 */
#include "viewers/DetachedProgramStarter.h"

#include <QProcess>

namespace kiri::viewers {

bool DetachedProgramStarter::Start(const QString& program, const QStringList& arguments,
                                   const QString& workingDirectory) {
    if (program.isEmpty()) {
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingDirectory.isEmpty()) {
        process.setWorkingDirectory(workingDirectory);
    }
    return process.startDetached();
}

} // namespace kiri::viewers
