#pragma once

#include "lha/Archive.h"
#include "lha/archive/MemberWriter.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kiri::lha {

// Encodes the small members of one change ahead of the writer.
//
// The writer gives the members in the order it writes them (all at once, or
// a window ahead of the one it writes) and takes them in that order; worker threads
// encode the next small ones into memory meanwhile, in that same order, so
// that the archive gets exactly the bytes one thread would write. A large
// member is left to the writer, which streams it (the encoder splits a large
// input over threads by itself). The bytes of members encoded but not yet
// taken are capped, so memory does not grow with the number of files. The
// workers and the encoder's segment threads draw their encoder states from
// one pool (EncoderSlots), so however they overlap, at most that pool's
// states exist at once.
class ParallelAdd {
public:
    struct Settings {
        unsigned threads = defaultThreads();     // 1: the writer streams every member
        std::uint64_t memberLimit = 1024 * 1024; // larger files are streamed
        // Bytes held by members encoded ahead (while one is encoded, its
        // source size): what data that does not compress keeps in memory.
        std::uint64_t bytesInFlight = 4 * 1024 * 1024;
    };

    struct Job {
        const NewMember* member = nullptr;
        std::uint64_t size = 0; // the file's size when planned; 0 for others
    };

    // Hardware threads, at most 8; asked once.
    static unsigned defaultThreads();

    // Starts with no jobs: they are given with push().
    ParallelAdd(const WriteOptions& options, const Settings& settings);
    // Starts the workers over `jobs`, in the order they will be taken.
    ParallelAdd(const std::vector<Job>& jobs, const WriteOptions& options,
                const Settings& settings);
    // Stops the workers and waits for them (after a failure or a stop too).
    ~ParallelAdd();
    ParallelAdd(const ParallelAdd&) = delete;
    ParallelAdd& operator=(const ParallelAdd&) = delete;

    // The jobs to be taken after those given so far, with one wake-up for
    // the workers. Each member stays valid until it is taken. A worker
    // starts for each small job given, up to the thread count, from the
    // second one on.
    void push(const std::vector<Job>& jobs);

    // The next job's member, encoded; nothing when the writer is to encode
    // or stream it itself. Rethrows what encoding it threw (MemberError when
    // nothing could be stored, SourceFailedMidway when the source failed
    // while read).
    std::optional<MemberWriter::Encoded> take(const NewMember& expected);

    // The most bytes held encoded ahead at once (counted as bytesInFlight is).
    std::uint64_t peakBytesInFlight() const;

private:
    // A job given and not yet taken.
    struct Entry {
        Job job;
        bool ready = false;
        std::optional<MemberWriter::Encoded> encoded;
        std::exception_ptr error;
        std::uint64_t held = 0; // what it counts in inFlight_ once encoded
    };

    bool streamed(const Job& job) const;
    Entry& entry(std::size_t index) { return entries_[index - firstEntry_]; }
    void work();
    void stop();

    const WriteOptions& options_;
    Settings settings_;
    std::deque<Entry> entries_; // jobs firstEntry_, firstEntry_ + 1, ...
    std::size_t firstEntry_ = 0;
    std::size_t given_ = 0;
    std::size_t smallGiven_ = 0;
    std::uint64_t heldByLastTaken_ = 0;
    std::size_t waitingForJobs_ = 0;
    std::size_t waitingForRoom_ = 0;
    std::vector<std::thread> workers_;
    mutable std::mutex mutex_;
    std::condition_variable jobsGiven_; // to the workers waiting for a job (or the stop)
    std::condition_variable roomFreed_; // to those waiting for room (or the stop)
    std::condition_variable slotReady_; // to the writer
    std::size_t nextToEncode_ = 0;
    std::size_t nextToTake_ = 0;
    std::uint64_t inFlight_ = 0;
    std::uint64_t peak_ = 0;
    bool stopping_ = false;
};

// updateArchive() with the parallel add's settings given.
UpdateResult updateArchive(const std::filesystem::path& archivePath, const UpdateRequest& request,
                           const WriteOptions& options, const ProgressCallback& progress,
                           const ParallelAdd::Settings& settings);

} // namespace kiri::lha
