#include "lha/CommandInterpreter.h"

#include "lha/command/CommandExecutor.h"

#include <atomic>
#include <mutex>

namespace kiri::lha {

namespace {

std::mutex runMutex;
std::atomic<int> backgroundFlag{0};
std::atomic<int> cursorFlag{1};

} // namespace

CommandResult runCommand(std::string_view commandText,
                         const std::filesystem::path& workingDirectory, const CommandHooks& hooks) {
    std::lock_guard lock(runMutex);
    CommandReport report = executeCommand(commandText, workingDirectory, hooks);
    return CommandResult{report.status, report.output + report.errors};
}

void setBackgroundMode(int flag) {
    backgroundFlag = flag;
}
int backgroundMode() {
    return backgroundFlag;
}
void setCursorMode(int flag) {
    cursorFlag = flag;
}
int cursorMode() {
    return cursorFlag;
}

std::string_view libraryVersion() {
    return KIRI_VERSION;
}

} // namespace kiri::lha
