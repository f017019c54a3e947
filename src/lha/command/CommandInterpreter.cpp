#include "lha/CommandInterpreter.h"

#include "lha/archive/AddPrefetch.h"
#include "lha/command/CommandExecutor.h"

#include <atomic>
#include <mutex>
#include <utility>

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

void prefetchAdditions(std::vector<std::filesystem::path> files, std::string method) {
    AddPrefetch::instance().start(std::move(files), std::move(method));
}

void endPrefetchedAdditions() {
    AddPrefetch::instance().stop();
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
