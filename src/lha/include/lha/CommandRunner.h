#pragma once

#include "lha/CommandInterpreter.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kiri::lha {

// The outcome of one command, with the report and the errors apart so that
// the terminal tool can print them on standard output and standard error.
// runCommand() joins them for the application.
struct CommandReport {
    int status = 0;     // 0 success, 1 some members failed, 2 the command could not run
    std::string output; // the listing, or a line per member done
    std::string errors; // a line per failure, naming the member; the reason when status is 2
    // What a listing found wrong with the archive beyond what it lists (see
    // CommandResult::warnings); the status stays as it is.
    std::vector<std::string> warnings;
    // The run as records (see CommandResult).
    CommandCounts counts;
    std::vector<MemberOutcome> members;

    // A failure of `path` (empty: of the archive itself), told in the
    // errors as "path: reason" and kept as an outcome.
    void fail(std::string path, std::string reason);
    // A failure told by a lower layer as one line "path: reason".
    void failLine(const std::string& line);
    // A member done: counted, and kept unless `keep` is false (the text
    // went to an output hook and is not held either).
    void done(MemberOutcome::Kind kind, std::string path, std::string reason, bool keep);
};

// Parses and runs one command for a caller that prints the report and the
// errors apart (the terminal tool). Unlike runCommand() it does not wait for
// other runs of the process: one run at a time is the caller's business.
CommandReport executeCommand(Session& session, std::string_view commandText,
                             const std::filesystem::path& workingDirectory,
                             const CommandHooks& hooks);

} // namespace kiri::lha
