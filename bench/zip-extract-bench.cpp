// One process that binds the ZIP module the way the application does (one
// session, its modes set, the text and the records read after each run) and
// extracts members one command each, as viewing entries one after another
// does: zip-extract-bench MODULE ARCHIVE TARGET NAMES-FILE

#include "unzip/UnzipModule.h"

#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// A name the module lacks gives null here, not an error, so the caller must test the pointer
// before calling through it. The cast checks nothing: the signature is taken on trust from
// Function.
template <typename Function> Function entry(void* module, const char* name) {
    return reinterpret_cast<Function>(dlsym(module, name));
}

// The types come from the header's own declarations through decltype, which evaluates nothing, so
// the bench needs no link to the module.
struct SessionEntries {
    decltype(&UnZipGetVersion) version = nullptr;
    decltype(&UnZipOpenSession) open = nullptr;
    decltype(&UnZipCloseSession) close = nullptr;
    decltype(&UnZipSessionSetBackGroundMode) setBackgroundMode = nullptr;
    decltype(&UnZipSessionSetCursorMode) setCursorMode = nullptr;
    decltype(&UnZipRunSession) run = nullptr;
    decltype(&UnZipSessionOutput) output = nullptr;
    decltype(&UnZipSessionOutcomes) outcomes = nullptr;

    explicit SessionEntries(void* module)
        : version(entry<decltype(version)>(module, "UnZipGetVersion")),
          open(entry<decltype(open)>(module, "UnZipOpenSession")),
          close(entry<decltype(close)>(module, "UnZipCloseSession")),
          setBackgroundMode(
              entry<decltype(setBackgroundMode)>(module, "UnZipSessionSetBackGroundMode")),
          setCursorMode(entry<decltype(setCursorMode)>(module, "UnZipSessionSetCursorMode")),
          run(entry<decltype(run)>(module, "UnZipRunSession")),
          output(entry<decltype(output)>(module, "UnZipSessionOutput")),
          outcomes(entry<decltype(outcomes)>(module, "UnZipSessionOutcomes")) {}

    // The order matters: version is tested before it is called, and && stops at the first entry
    // that is null or a version that is too old.
    bool complete() const {
        return version && version() >= UNZIP_SESSION_VERSION && open && close &&
               setBackgroundMode && setCursorMode && run && output && outcomes;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: zip-extract-bench MODULE ARCHIVE TARGET NAMES-FILE\n";
        return 2;
    }
    // RTLD_NOW resolves the module's functions at load, so a missing one fails here and no lazy
    // binding falls into the timed loop.
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::cerr << dlerror() << "\n";
        return 2;
    }
    const SessionEntries entries(module);
    if (!entries.complete()) {
        std::cerr << "the module has no sessions\n";
        return 2;
    }
    UnZipSession* session = entries.open();
    if (!session) {
        std::cerr << "no session: out of memory\n";
        return 2;
    }
    entries.setBackgroundMode(session, 0);
    entries.setCursorMode(session, 1);
    // The names are read before the clock starts, so reading the list is not part of the figure.
    std::vector<std::string> names;
    std::ifstream list(argv[4]);
    for (std::string name; std::getline(list, name);) {
        names.push_back(name);
    }
    int failures = 0;
    std::size_t outcomes = 0;
    auto start = std::chrono::steady_clock::now();
    for (const auto& name : names) {
        // With a.zip, out and b.txt the command is " -xv -o -j a.zip  out/ b.txt"; the slash is
        // added here, so TARGET is given without one.
        std::string command =
            " -xv -o -j " + std::string(argv[2]) + "  " + std::string(argv[3]) + "/ " + name;
        const int status = entries.run(session, command.c_str());
        unsigned long size = 0;
        const char* text = entries.output(session, &size);
        // The text is copied after each run, successful or not, so its cost is always in the time,
        // as is that of fetching the records.
        const std::string output(text, size);
        unsigned long count = 0;
        entries.outcomes(session, &count);
        outcomes += count;
        if (status != 0) {
            std::cerr << output;
            ++failures;
        }
    }
    // Taken before the summary is printed and the session closed, so neither counts.
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%zu extractions, %d failed, %zu outcomes, %.3f s\n", names.size(), failures,
                outcomes, elapsed.count());
    // The session closes first, since close is code inside the module that dlclose may unmap.
    entries.close(session);
    dlclose(module);
    return failures == 0 ? 0 : 1;
}
