#pragma once

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace kiri::lha {

// A file's member data, read and encoded before the command that adds it.
struct PrefetchedData {
    std::string method;             // the method asked for, or -lh0- when it did not shrink
    std::vector<std::uint8_t> data; // the member's data as they are stored
    std::uint16_t crc = 0;          // of the file's bytes
};

// Reads and encodes, on worker threads, the small files that commands adding
// one file each are about to add, in their order and a bounded distance
// ahead of the commands, so that each command finds its member's data ready
// (the application adds one file per command). A command uses the data only
// when an lstat() taken by it shows the very file that was read, unchanged:
// the same inode, size, modification and change times, and last changed
// well before it was read (a change in the same clock tick would not move
// the times). Otherwise it reads the file itself. One list at a time; a
// Session holds one.
class AddPrefetch {
public:
    // Files up to this size are prefetched; a larger one is streamed by its
    // command (and encoded on several threads there).
    static constexpr std::uint64_t sizeLimit = 128 * 1024;

    AddPrefetch() = default;
    AddPrefetch(const AddPrefetch&) = delete;
    AddPrefetch& operator=(const AddPrefetch&) = delete;

    // Starts prefetching `files` (absolute paths, as the commands will name
    // them) for `method`; replaces an earlier list.
    void start(std::vector<std::filesystem::path> files, std::string method);
    // Drops the list and what was prefetched, and ends the workers.
    void stop();
    // The data of `file`, taken out, when they were prefetched for `method`
    // and `now` (the file's lstat()) shows it unchanged since. The files of
    // the list before it are dropped: the commands have gone past them.
    std::optional<PrefetchedData> take(const std::filesystem::path& file, const struct stat& now,
                                       const std::string& method);

    // How many commands took prefetched data so far.
    std::uint64_t used() const;

    ~AddPrefetch();

private:
    enum class State { Waiting, Working, Ready, Unusable };
    struct Entry {
        std::filesystem::path path;
        State state = State::Waiting;
        bool passed = false; // a command went past it while it was worked on
        struct stat status {};
        timespec readStart{};
        PrefetchedData data;
    };

    void addWorkers(std::size_t count);
    void work();
    // Reads and encodes one file; false when it cannot be prefetched.
    bool prefetch(Entry& entry) const;
    bool workAvailable() const;
    // Whether the room ahead is half used, so that the workers fill it again.
    bool halfUsed() const;
    void stopLocked(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    // Workers wait for room ahead of the commands; a command for the entry
    // being worked on waits for it to be done.
    std::condition_variable roomAhead_;
    std::condition_variable entryDone_;
    // Whether the workers fill the room ahead: they stop when it is full and
    // start again when the commands have used half of it, not for every
    // command.
    bool filling_ = false;
    int takersWaiting_ = 0;
    std::vector<Entry> entries_;
    std::string method_;
    std::size_t next_ = 0;     // the next entry to work on
    std::size_t consumed_ = 0; // the entries before this one were taken or passed
    std::uint64_t held_ = 0;   // bytes of data ready and not taken
    std::uint64_t list_ = 0;   // counts the lists: a stop ends one
    bool stopping_ = false;
    std::uint64_t used_ = 0;
    std::vector<std::thread> workers_;
};

} // namespace kiri::lha
