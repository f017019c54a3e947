#pragma once

#include "app/ArchiveKind.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace kiri::app {

// The result of one library run: 0 for success, and the library's whole
// text output (UTF-8; the reason when the run failed). A run that succeeded
// may still carry warnings: a listing of a damaged archive lists what could
// be read, and says here, a line each, what the library found.
struct ArchiverRun {
    ArchiverRun() = default;
    ArchiverRun(int result, std::string output, std::vector<std::string> warnings = {})
        : result(result), output(std::move(output)), warnings(std::move(warnings)) {}

    int result = 0;
    std::string output;
    std::vector<std::string> warnings;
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

    virtual void setLhaBackgroundMode(int flag) = 0;
    virtual void setLhaCursorMode(int flag) = 0;
};

} // namespace kiri::app
