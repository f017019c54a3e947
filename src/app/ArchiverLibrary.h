#pragma once

#include "app/ArchiveKind.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace kiri::app {

// What a run did with one member, or with one name it was given, for both
// libraries (the ZIP module tells Extracted, Skipped and Failed only).
struct MemberOutcome {
    enum class Kind {
        Extracted, // written to disk
        Skipped,   // left alone: a file in the way; a file that is not a regular one
        NotNewer,  // left alone: not newer than the member or the file in the way
        Added,     // a new member
        Replaced,  // took the place of a member of the same path
        Deleted,
        Tested, // sound
        Failed,
    };
    Kind kind = Kind::Failed;
    // The member's path, or the name given; empty for a failure of the
    // archive itself.
    std::string path;
    std::string reason; // Failed, and Skipped or NotNewer when the library says why
    // Failed: the failure's line as the library's text gives it, which is
    // what LibraryReason translates.
    std::string failureLine;
};

// How many members each kind of outcome took over the whole run.
struct RunCounts {
    std::size_t listed = 0;
    std::size_t extracted = 0;
    std::size_t tested = 0;
    std::size_t added = 0;
    std::size_t replaced = 0;
    std::size_t deleted = 0;
    std::size_t skipped = 0; // Skipped and NotNewer
    std::size_t failed = 0;
};

// A run as records beside its text.
struct RunRecords {
    RunCounts counts;
    std::vector<MemberOutcome> members; // in the order the text tells them
    std::string reason;                 // result 2: why the command could not run

    // The first failure: the reason of a command that could not run, or
    // the line of the first member that failed; empty when there is none.
    std::string FirstFailureLine() const;
};

// The result of one library run: 0 for success, and the library's whole
// text output (UTF-8; the reason when the run failed). A run that succeeded
// may still carry warnings: a listing of a damaged archive lists what could
// be read, and says here, a line each, what the library found.
struct ArchiverRun {
    ArchiverRun() = default;
    ArchiverRun(int result, std::string output, std::vector<std::string> warnings = {})
        : result(result), output(std::move(output)), warnings(std::move(warnings)) {}
    ArchiverRun(int result, std::string output, RunRecords records)
        : result(result), output(std::move(output)), records(std::move(records)) {}

    // A run that could not start or broke off: `reason` is its text and its record.
    static ArchiverRun CouldNotRun(std::string reason);

    int result = 0;
    std::string output;
    std::vector<std::string> warnings;
    // What the run did, for a caller that must judge it. Absent only for a
    // ZIP module bound the old way, whose text is all there is to read.
    std::optional<RunRecords> records;
    // The user gave up waiting for another program's change of the archive
    // (the wait window's 中止): the operation goes no further with it.
    bool gaveUpWaiting = false;
};

// The single door to the two archiver libraries: LZH commands go to the LZH
// library, ZIP commands to the ZIP module when it was bound at start-up.
// Real implementation: ArchiverLibraryImpl; recording fake for tests:
// RecordingArchiverLibrary.
class ArchiverLibrary {
public:
    virtual ~ArchiverLibrary() = default;

    // Runs one command synchronously for the caller: the run itself happens on
    // a worker thread while the calling thread keeps painting. With the LZH
    // background mode on, input to `inputWindow` (the progress window with its
    // stop button) is served as well. `workingDirectory` is where relative
    // paths of the command are taken from (empty: the process's own).
    virtual ArchiverRun run(ArchiveKind kind, const std::string& command,
                            const std::filesystem::path& workingDirectory = {},
                            QWidget* inputWindow = nullptr) = 0;

    // Whether the ZIP module was bound; false means "absent for the whole run".
    virtual bool zipAvailable() const = 0;

    // The files that the LZH commands to come will add, one per command and
    // in this order (packing in file mode): the library may read and encode
    // them ahead. Ends with endLhaAdditions().
    virtual void prefetchLhaAdditions(const std::vector<std::filesystem::path>& files) {
        (void)files;
    }
    virtual void endLhaAdditions() {}

    // The LZH changes to come, until makeLhaDurable(), are not flushed one
    // by one (packing in file mode, a run per file): each archive changed
    // stays readable as it was before some run, a power cut included, and
    // makeLhaDurable() makes them all durable at once. Returns an empty
    // text, or why that could not be done (the runs' members may be lost).
    virtual void deferLhaDurability() {}
    virtual std::string makeLhaDurable() { return {}; }

    virtual void setLhaBackgroundMode(int flag) = 0;
    virtual void setLhaCursorMode(int flag) = 0;
};

} // namespace kiri::app
