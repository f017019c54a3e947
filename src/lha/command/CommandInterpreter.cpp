#include "lha/CommandInterpreter.h"

#include "lha/command/CommandExecutor.h"

#include <mutex>
#include <utility>

namespace kiri::lha {

CommandResult runCommand(Session& session, std::string_view commandText,
                         const std::filesystem::path& workingDirectory, const CommandHooks& hooks) {
    std::lock_guard lock(session.runMutex());
    CommandReport report = executeCommand(session, commandText, workingDirectory, hooks);
    // Appended in place: a long listing is not copied.
    CommandResult result{report.status, std::move(report.output),  std::move(report.warnings),
                         report.counts, std::move(report.members), {}};
    if (report.status == 2) {
        // The errors of a command that could not run are its reason alone.
        result.reason = report.errors.substr(0, report.errors.find('\n'));
    }
    result.output += report.errors;
    return result;
}

std::string_view libraryVersion() {
    return KIRI_VERSION;
}

} // namespace kiri::lha
