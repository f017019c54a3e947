#include "lha/archive/ParallelAdd.h"

#include "lha/codec/UsableCores.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace kiri::lha {

unsigned ParallelAdd::defaultThreads() {
    static const unsigned threads = std::clamp(usableCores(), 1u, 8u);
    return threads;
}

ParallelAdd::ParallelAdd(const WriteOptions& options, const Settings& settings)
    : options_(options), settings_(settings) {
}

ParallelAdd::ParallelAdd(const std::vector<Job>& jobs, const WriteOptions& options,
                         const Settings& settings)
    : ParallelAdd(options, settings) {
    push(jobs);
}

ParallelAdd::~ParallelAdd() {
    stop();
}

void ParallelAdd::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    jobsGiven_.notify_all();
    roomFreed_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
    workers_.clear();
}

bool ParallelAdd::streamed(const Job& job) const {
    return job.size > settings_.memberLimit;
}

void ParallelAdd::push(const std::vector<Job>& jobs) {
    if (jobs.empty()) {
        return;
    }
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        for (const Job& job : jobs) {
            entries_.emplace_back().job = job;
            ++given_;
            smallGiven_ += !streamed(job);
        }
        wake = waitingForJobs_ > 0;
    }
    if (wake) {
        jobsGiven_.notify_all();
    }
    // One small member (the application adds one file per command) gains
    // nothing from a thread.
    while (settings_.threads > 1 && smallGiven_ >= 2 && workers_.size() < settings_.threads &&
           workers_.size() < smallGiven_) {
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // Fewer threads than asked for; with none, the writer encodes all.
            break;
        }
    }
}

void ParallelAdd::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        // Jobs the writer took before this worker came are not encoded.
        nextToEncode_ = std::max(nextToEncode_, nextToTake_);
        while (nextToEncode_ < given_ && streamed(entry(nextToEncode_).job)) {
            ++nextToEncode_;
        }
        if (stopping_) {
            return;
        }
        if (nextToEncode_ == given_) {
            ++waitingForJobs_;
            jobsGiven_.wait(lock);
            --waitingForJobs_;
            continue;
        }
        const Job job = entry(nextToEncode_).job;
        // Always room for one: the writer waits for the member after the
        // ones it holds, never for one that waits for room.
        if (inFlight_ > 0 && inFlight_ + job.size > settings_.bytesInFlight) {
            ++waitingForRoom_;
            roomFreed_.wait(lock);
            --waitingForRoom_;
            continue;
        }
        const std::size_t index = nextToEncode_++;
        inFlight_ += job.size;
        peak_ = std::max(peak_, inFlight_);
        lock.unlock();
        std::optional<MemberWriter::Encoded> encoded;
        std::exception_ptr error;
        try {
            encoded = MemberWriter::encode(*job.member, options_, settings_.memberLimit);
        } catch (...) {
            error = std::current_exception();
        }
        // Counted from now on by what it holds: mostly far less than its
        // source, about as much when it is stored.
        const std::uint64_t held = encoded ? encoded->bytes.capacity() : 0;
        lock.lock();
        inFlight_ = inFlight_ - job.size + held;
        peak_ = std::max(peak_, inFlight_);
        Entry& done = entry(index);
        done.encoded = std::move(encoded);
        done.error = error;
        done.held = held;
        done.ready = true;
        slotReady_.notify_all();
    }
}

std::optional<MemberWriter::Encoded> ParallelAdd::take(const NewMember& expected) {
    std::unique_lock lock(mutex_);
    if (nextToTake_ == given_ || entry(nextToTake_).job.member != &expected) {
        throw std::logic_error("members taken out of order");
    }
    // The member taken before has been written: its bytes are free.
    if (heldByLastTaken_ > 0) {
        inFlight_ -= heldByLastTaken_;
        heldByLastTaken_ = 0;
        if (waitingForRoom_ > 0) {
            roomFreed_.notify_all();
        }
    }
    const std::size_t index = nextToTake_;
    if (workers_.empty() || streamed(entry(index).job)) {
        ++nextToTake_;
        entries_.pop_front();
        ++firstEntry_;
        return std::nullopt;
    }
    // A worker encodes it, if none has begun yet: they start at the job
    // the writer waits for.
    slotReady_.wait(lock, [&] { return entry(index).ready; });
    ++nextToTake_;
    Entry taken = std::move(entries_.front());
    entries_.pop_front();
    ++firstEntry_;
    heldByLastTaken_ = taken.held;
    if (taken.error) {
        std::rethrow_exception(taken.error);
    }
    return std::move(taken.encoded);
}

std::uint64_t ParallelAdd::peakBytesInFlight() const {
    const std::lock_guard lock(mutex_);
    return peak_;
}

} // namespace kiri::lha
