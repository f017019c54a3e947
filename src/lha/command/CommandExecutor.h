#pragma once

#include "lha/CommandInterpreter.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace kiri::lha {

class Archive;
class MemberIndex;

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

    void fail(const std::string& line) {
        errors += line + "\n";
        status = std::max(status, 1);
    }
};

// Parses and runs one command in `session`. Not serialised: runCommand()
// holds the session's lock.
CommandReport executeCommand(Session& session, std::string_view commandText,
                             const std::filesystem::path& workingDirectory,
                             const CommandHooks& hooks);

// An archive as the commands use it: the library's index and the lookup
// tables for member names kept with it.
struct OpenedArchive {
    std::shared_ptr<const Archive> archive;
    std::shared_ptr<const MemberIndex> names;
};

// Opens an archive through the session's kept archives (k commands on one
// unchanged archive read it once, and build its name tables once).
// `known`: the path's stat() (or, for anything but a symbolic link, its
// lstat()) that the caller has just taken.
OpenedArchive openArchiveForCommand(Session& session, const std::filesystem::path& path,
                                    const struct stat* known = nullptr);
// openArchiveForCommand() for an archive of at most the session's
// indexMemberBudget() members; nothing for a larger one, which the command
// is to read header by header.
std::optional<OpenedArchive> openArchiveWithinBudget(Session& session,
                                                     const std::filesystem::path& path,
                                                     const struct stat& known);

} // namespace kiri::lha
