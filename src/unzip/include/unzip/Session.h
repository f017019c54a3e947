#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace kiri::unzip {

class KeptArchive;

// What the ZIP core keeps from one command to the next, owned by whoever
// runs the commands (a session of the module, the terminal tool's main) and
// passed to runCommand(): the archive read last, kept open while its file is
// unchanged, and the modes the application sets. The core keeps nothing for
// the process: two sessions share nothing, and a command run through one
// never uses an archive another opened. Safe to use from several threads;
// the commands serialise the runs of one session.
class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The modes the application sets at start-up; the core only keeps them
    // (its runs are synchronous and draw nothing).
    void setBackgroundMode(int flag) { backgroundMode_ = flag; }
    int backgroundMode() const { return backgroundMode_; }
    void setCursorMode(int flag) { cursorMode_ = flag; }
    int cursorMode() const { return cursorMode_; }

    // How many times a command of this session opened an archive (did not
    // find it open).
    std::uint64_t archiveOpenCount();

    // The parts the commands use; the kept archive only under runMutex().
    KeptArchive& keptArchive() { return *kept_; }
    std::mutex& runMutex() { return runMutex_; }

private:
    std::unique_ptr<KeptArchive> kept_;
    std::atomic<int> backgroundMode_{0};
    std::atomic<int> cursorMode_{1};
    std::mutex runMutex_;
};

} // namespace kiri::unzip
