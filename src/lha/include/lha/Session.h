#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kiri::lha {

class AddPrefetch;
class DeferredDurability;
class KeptArchives;
class KeptNames;

// What the LZH library keeps from one command to the next, owned by
// whoever runs the commands (the application's door, the terminal tool's
// main) and passed to runCommand(): the index of the archive read last and
// its name tables, what is known of an archive too large to index, the
// additions read ahead of their commands, and the door's modes. The library
// keeps nothing for the process: two sessions share nothing, and a command
// run through one never sees what another read. Safe to use from several
// threads; runCommand() serialises the runs of one session.
class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The files that the "a" commands to come will add one each, in this
    // order and named by these paths: their data are read and encoded with
    // `method` ahead of the commands on worker threads, so that each command
    // finds them ready. A command uses them only when its own lstat() shows
    // the file unchanged since it was read; otherwise it reads the file
    // itself. The list lasts until endPrefetchedAdditions() or the next call.
    void prefetchAdditions(std::vector<std::filesystem::path> files, std::string method = "-lh5-");
    void endPrefetchedAdditions();

    // Until makeDurable(), the changes of the commands to come are not
    // flushed each: an archive changed is readable as it was before some
    // change at every moment, but only makeDurable() makes the changes
    // durable (for one command of the application that changes an archive
    // many times, packing one file a run). Meanwhile the change lock of an
    // archive appended to is kept, and another command of this session
    // first makes the appended members reachable.
    void deferDurability();
    // Makes every change since deferDurability() durable and flushes each
    // change again: an empty text, or why it could not be done.
    std::string makeDurable();

    // The library's modes, set by the application's door and kept here; the
    // door itself decides what they mean for the window (background mode
    // serves the progress window's input, cursor mode shows the wait cursor).
    void setBackgroundMode(int flag) { backgroundMode_ = flag; }
    int backgroundMode() const { return backgroundMode_; }
    void setCursorMode(int flag) { cursorMode_ = flag; }
    int cursorMode() const { return cursorMode_; }

    // How many members an archive may have for a named command, an addition
    // or a deletion to index it whole (and keep the index for the next
    // command); beyond it a reading command indexes only the members its
    // names may reach, and a change reads the headers one by one. About 35
    // MiB of index, and 4 MiB for each of its name tables, by default.
    void setIndexMemberBudget(std::size_t members) { memberBudget_ = members; }
    std::size_t indexMemberBudget() const { return memberBudget_; }

    // How often a command had to read an archive's index and build its name
    // tables anew.
    std::uint64_t archiveIndexLoads() const;
    // Lets go of every archive kept, so that the next command reads its
    // archive anew.
    void forgetKeptArchives();

    // The parts the commands use.
    KeptArchives& keptArchives() { return *kept_; }
    KeptNames& keptNames() { return *names_; }
    AddPrefetch& prefetched() { return *prefetch_; }
    // Null unless durability is deferred.
    DeferredDurability* deferred() { return deferred_.get(); }
    std::mutex& runMutex() { return runMutex_; }

private:
    std::unique_ptr<KeptArchives> kept_;
    std::unique_ptr<KeptNames> names_;
    std::unique_ptr<AddPrefetch> prefetch_;
    std::atomic<int> backgroundMode_{0};
    std::atomic<int> cursorMode_{1};
    std::atomic<std::size_t> memberBudget_{300'000};
    std::mutex runMutex_;
    std::unique_ptr<DeferredDurability> deferred_;
};

} // namespace kiri::lha
