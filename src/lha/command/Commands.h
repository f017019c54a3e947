#pragma once

#include "lha/Archive.h"
#include "lha/CommandInterpreter.h"
#include "lha/CommandLine.h"
#include "lha/archive/ArchiveLock.h"
#include "lha/command/CommandExecutor.h"
#include "lha/command/MemberSelector.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiri::lha {

// What every command of one run knows.
class CommandContext {
public:
    // `directory`: the run's working directory as the caller gave it; empty
    // for the process's own.
    CommandContext(Session& session, const CommandLine& line, std::filesystem::path directory,
                   const CommandHooks& hooks)
        : session(session), line(line), hooks(hooks), givenDirectory_(std::move(directory)) {}

    Session& session; // what the run keeps for the commands after it
    const CommandLine& line;
    const CommandHooks& hooks;

    // The working directory, absolute; asked of the system only when a
    // command needs it (most name absolute paths only).
    const std::filesystem::path& workingDirectory() const;
    // A path of the command, taken from the working directory when relative.
    std::filesystem::path resolve(const std::string& path) const;
    std::filesystem::path archivePath() const { return resolve(line.archive); }

private:
    std::filesystem::path givenDirectory_;
    mutable std::optional<std::filesystem::path> workingDirectory_;
};

// Whether a command over the whole archive (no member names) reads it
// member by member: the archive is not the cached index. The application
// lists an archive and then runs a command per member, so an index it has
// already read serves; any other archive is read without one.
bool readsMemberByMember(const CommandContext& context);

// The archive through the session's kept archives, with the members the command's names select.
struct SelectedMembers {
    OpenedArchive opened;
    MemberSelection selection;
};
SelectedMembers selectForCommand(const CommandContext& context);

// Adds a line (with its "\n") to a command's report: handed to the caller's
// output hook when there is one, so that a terminal prints it at once and a
// run over a huge archive holds none of them; kept in the result otherwise.
void reportLine(const CommandContext& context, CommandReport& report, const std::string& line);
// reportLine() for a member done, recorded as `kind` beside the line (kept
// only when the line is).
void reportDone(const CommandContext& context, CommandReport& report, const std::string& line,
                MemberOutcome::Kind kind, const std::string& path, std::string reason = {});

// Reports the problems met while walking the archive's headers as
// failures, leaving out those that a failed member already told.
void reportArchiveProblems(const Archive& archive, CommandReport& report);
// The same for the problems a walk over the archive met.
void reportArchiveProblems(const std::vector<std::string>& problems, CommandReport& report);

// The reason a change gives when it gave up waiting for another change of
// its archive, after the archive's path and ": ".
inline constexpr std::string_view changeInProgress =
    "another change of this archive is in progress";

// The lock a change (a, u, d) holds on its archive for the whole command,
// planning included, waiting for another change as the hooks say. After a
// wait nothing kept of the archive before is trusted. Nothing, with the
// reason in the report and status 2, when the wait was given up.
std::optional<ArchiveLock> lockForChange(const CommandContext& context, CommandReport& report);

// The request of a change (a, u, d) under lockForChange(): through the
// session's kept archives and prefetched additions, indexing the archive
// only within the session's budget.
UpdateRequest changeRequest(const CommandContext& context);

// With the session's flushes deferred: makes the members of earlier appends
// reachable that wait for their commit byte, and with `release` lets their
// archive's lock go. Throws ArchiveError when that cannot be done.
void commitDeferred(Session& session, bool release);
// After a change (a, u) with the flushes deferred: the session keeps the
// change's lock on `archive` while a commit byte is held.
void keepDeferredLock(const CommandContext& context, const std::filesystem::path& archive,
                      std::optional<ArchiveLock>& lock);

CommandReport runList(const CommandContext& context);    // l, v
CommandReport runTest(const CommandContext& context);    // t
CommandReport runExtract(const CommandContext& context); // e, x
CommandReport runAdd(const CommandContext& context);     // a, u
CommandReport runDelete(const CommandContext& context);  // d

} // namespace kiri::lha
