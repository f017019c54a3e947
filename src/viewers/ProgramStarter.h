#pragma once

#include <QString>
#include <QStringList>

namespace kiri::viewers {

// Starts a program on its own, as an argument list (never through a shell).
// The program's implementation is DetachedProgramStarter; tests record.
class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;

    // Whether the program started; `workingDirectory` empty: the program's own.
    virtual bool Start(const QString& program, const QStringList& arguments,
                       const QString& workingDirectory) = 0;
};

} // namespace kiri::viewers
