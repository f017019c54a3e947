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

// Parses and runs one command. Not serialised: runCommand() holds the lock.
CommandReport executeCommand(std::string_view commandText,
                             const std::filesystem::path& workingDirectory,
                             const CommandHooks& hooks);

// An archive as the commands use it: the library's index and the lookup
// tables for member names kept with it.
struct OpenedArchive {
    std::shared_ptr<const Archive> archive;
    std::shared_ptr<const MemberIndex> names;
};

// Opens an archive through the library's cache (k commands on one unchanged
// archive read it once, and build its name tables once) and counts how often
// a new index had to be read.
OpenedArchive openArchiveForCommand(const std::filesystem::path& path);
// The same for a caller that has just taken the path's stat() (or, for
// anything but a symbolic link, its lstat()).
OpenedArchive openArchiveForCommand(const std::filesystem::path& path, const struct stat& known);
// openArchiveForCommand() for an archive of at most indexMemberBudget()
// members; nothing for a larger one, which the command is to read header by
// header.
std::optional<OpenedArchive> openArchiveWithinBudget(const std::filesystem::path& path,
                                                     const struct stat& known);
std::uint64_t archiveIndexLoads();

// How many members an archive may have for a named command, an addition or
// a deletion to index it whole (and keep the index for the next command);
// beyond it a reading command indexes only the members its names may reach,
// and a change reads the headers one by one. Settable for tests.
void setIndexMemberBudget(std::size_t members);
std::size_t indexMemberBudget();

} // namespace kiri::lha
