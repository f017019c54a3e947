#pragma once

#include "app/ArchiverLibrary.h"

#include <functional>
#include <mutex>

class QWidget;

namespace kiri::app {

// Runs library calls one at a time. Called on the application's thread, the
// call goes to a worker thread while the caller spins an event loop, so the
// windows keep painting and timers keep firing; the user's input waits
// (RunInputFilter) except for the window that is to be served. Without an
// application, or from another thread, the call is made directly.
class LibraryRunner {
public:
    using Call = std::function<ArchiverRun()>;

    struct Options {
        // The window whose input is served during the run (nullptr: none).
        QWidget* inputWindow = nullptr;
        // Show the wait cursor for the run.
        bool waitCursor = false;
    };

    ArchiverRun run(const Call& call, const Options& options);

private:
    ArchiverRun callSerialised(const Call& call);

    std::mutex runMutex_;
};

} // namespace kiri::app
