#pragma once

#include "unzip/CommandLine.h"
#include "unzip/Session.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kiri::unzip {

// What an extraction did with one member, or with one name it was given.
struct MemberOutcome {
    enum class Kind {
        Extracted, // a file, directory or link written
        Skipped,   // left alone: a file in the way without -o, or a second member of one name
        Failed,
    };
    Kind kind = Kind::Failed;
    std::string path;   // the member's path, or the name given
    std::string reason; // Skipped, Failed: why

    // The failure's line in the report: "error: path: reason".
    std::string failureLine() const { return "error: " + path + ": " + reason; }
};

struct CommandResult {
    int status = 0;     // 0 success, 1 some members failed, 2 the command could not run
    std::string output; // listing or report text; the reason on failure
    // The same run as records, for a caller that must judge it: the
    // members a listing lists, an extraction's outcomes in the order the
    // text tells them, and why a command that could not run did not.
    std::size_t listed = 0;
    std::vector<MemberOutcome> members;
    std::string reason;
};

enum class ListingStyle {
    Verbose,  // "-lv": the layout the application's listing parser reads
    Readable, // for people
};

struct ExtractRequest {
    std::filesystem::path archive;
    std::filesystem::path target;
    std::vector<std::string> names; // member paths; empty for every member
    bool junkPaths = false;         // -j: the file name alone, directly in the target
    bool overwrite = false;         // -o: replace what is in the way
};

// Runs one command line the way the application sends it:
//   "-lv ARCHIVE"                           the listing
//   "-xv -o -j ARCHIVE TARGET NAME..."      extract the named members
// in `session`, which keeps the last archive open between runs while its
// file is unchanged. Relative paths are taken from `workingDirectory` (the
// process's current directory when empty), which is never changed. Safe to
// call from any thread; the runs of one session are serialised.
CommandResult runCommand(Session& session, std::string_view commandText,
                         const std::filesystem::path& workingDirectory = {});

// The same from tokens already split (the terminal tool's arguments).
CommandResult runTokens(Session& session, const std::vector<Token>& tokens,
                        const std::filesystem::path& workingDirectory = {});

CommandResult listArchive(Session& session, const std::filesystem::path& archive,
                          ListingStyle style);
CommandResult extractMembers(Session& session, const ExtractRequest& request);

// The module's version number for UnZipGetVersion, and as text.
// Since 110 the module's runs go through sessions (UnZipOpenSession).
constexpr unsigned short moduleVersionNumber = 110;
std::string_view libraryVersion();

} // namespace kiri::unzip
