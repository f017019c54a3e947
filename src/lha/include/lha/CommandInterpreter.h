#pragma once

#include "lha/Session.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kiri::lha {

// What an interactive caller (the terminal tool) is asked while a command runs.
struct CommandHooks {
    enum class Answer { Yes, No, All, Quit };
    // A file is in the way of an extraction without -c1/-m1/-m2.
    std::function<Answer(const std::filesystem::path& existing)> askOverwrite;
    // Progress of the whole run in bytes of member data.
    std::function<void(std::uint64_t done, std::uint64_t total, const std::string& name)> progress;
    // When set, the listing (l, v) and the report lines of t, e and x are
    // handed here in pieces as they are written instead of being collected
    // in the result, so that a terminal prints them at once without holding
    // them whole; the pieces joined are the text the result would carry.
    // Other output stays in the result.
    std::function<void(std::string_view piece)> output;
    // A change (a, u, d) found its archive held by another change. Called on
    // the run's thread at once (`first` true) and then about every 100 ms while
    // the change waits: true goes on waiting, false gives up, and the command
    // ends with status 2, the archive left as the other change leaves it.
    // Without it the change waits as long as it takes.
    std::function<bool(const std::filesystem::path& archive, bool first)> waitForArchive;
};

// What a command did with one member, or with one name it was given.
struct MemberOutcome {
    enum class Kind {
        Extracted, // e, x: written to disk
        Skipped,   // e, x: a file was in the way (-m0, or the question said no);
                   // a, u: not a regular file
        NotNewer,  // e, x with -m1: the file in the way is as new; u: the file is not newer
        Added,     // a, u: a new member
        Replaced,  // a, u: took the place of a member of the same path
        Deleted,   // d
        Tested,    // t: sound
        Failed,    // see `reason`
    };
    Kind kind = Kind::Failed;
    // The member's path; for a failure the name the failure line begins
    // with, empty when the failure is the archive's own (damage, a stop).
    std::string path;
    // Failed: why, as the failure line gives it after "path: " (the whole
    // line when `path` is empty). Skipped, NotNewer: why, when the line says.
    std::string reason;

    // The failure line of the text: "path: reason", or the reason alone.
    std::string failureLine() const { return path.empty() ? reason : path + ": " + reason; }
};

// How many members each kind of outcome took: of the whole run, also when
// the outcomes themselves are not kept.
struct CommandCounts {
    std::size_t listed = 0;
    std::size_t extracted = 0;
    std::size_t tested = 0;
    std::size_t added = 0;
    std::size_t replaced = 0;
    std::size_t deleted = 0;
    std::size_t skipped = 0; // Skipped and NotNewer
    std::size_t failed = 0;  // failure lines, the archive's own included
};

struct CommandResult {
    int status = 0;     // 0 success, 1 some members failed, 2 the command could not run
    std::string output; // listing or report text; the reason on failure
    // What a run that otherwise succeeded found wrong with the archive (a
    // listing of a damaged archive: what could be read is listed, and why the
    // rest could not is here), one line each, without the archive's path.
    std::vector<std::string> warnings;

    // The same run as records, for a caller that must judge it. The text
    // above stays the record for people and for the listing's readers.
    CommandCounts counts;
    // Each member done and each failure, in the order the text tells them.
    // A listing gives none (its text is the record); with an output hook
    // only the failures are kept, as the text keeps only those.
    std::vector<MemberOutcome> members;
    // Status 2: why the command could not run, the text's reason line.
    std::string reason;
};

// Runs one LHA-style command line ("l -x archive.lzh ", "e -c1 -m1 -p a.lzh  out/ SRC/MAIN.C")
// in `session`, which keeps what the next command may use again.
// Relative paths are taken from `workingDirectory` (the process's current
// directory when empty), which is never changed. Safe to call from a worker
// thread; the runs of one session are serialised.
CommandResult runCommand(Session& session, std::string_view commandText,
                         const std::filesystem::path& workingDirectory = {},
                         const CommandHooks& hooks = {});

// The library's version, as the tool and the about box show it.
std::string_view libraryVersion();

} // namespace kiri::lha
