#pragma once

#include "viewers/ProgramStarter.h"

namespace kiri::viewers {

// Starts programs with QProcess::startDetached: they run on after the
// program ends, and nothing waits for them.
class DetachedProgramStarter : public ProgramStarter {
public:
    bool Start(const QString& program, const QStringList& arguments,
               const QString& workingDirectory) override;
};

} // namespace kiri::viewers
