#pragma once

#include "app/ArchiverLibrary.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class QWidget;

namespace kiri::app {

// Runs library calls one at a time. Called on the application's thread, the
// call goes to a worker thread while the caller waits: two milliseconds
// awake (most runs of the application add or extract one small member and
// are over by then), then in an event loop, so the windows keep painting and
// timers keep firing; during the loop the user's input waits
// (RunInputFilter) except for the window that is to be served, and the wait
// cursor shows when asked for. Without an
// application, or from another thread, the call is made directly. One worker
// thread, started with the first run, serves every run: the application
// makes a run per member or file, and starting a thread for each cost more
// than a small append itself.
class LibraryRunner {
public:
    using Call = std::function<ArchiverRun()>;

    struct Options {
        // The window whose input is served during the run (nullptr: none).
        QWidget* inputWindow = nullptr;
        // Show the wait cursor for the run.
        bool waitCursor = false;
    };

    LibraryRunner() = default;
    ~LibraryRunner();
    LibraryRunner(const LibraryRunner&) = delete;
    LibraryRunner& operator=(const LibraryRunner&) = delete;

    ArchiverRun run(const Call& call, const Options& options);

private:
    ArchiverRun callSerialised(const Call& call);
    // Hands `job` to the worker, starting it when needed; false when no
    // thread can be had.
    bool post(std::function<void()> job);
    void serve();

    std::mutex runMutex_;
    std::mutex queueMutex_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> jobs_;
    // Whether `jobs_` holds a job: what the worker watches while it spins.
    std::atomic<bool> pending_{false};
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace kiri::app
