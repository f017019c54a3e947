#include "lha/archive/ParallelAdd.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace kiri::lha {

unsigned ParallelAdd::defaultThreads() {
    static const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    return threads;
}

ParallelAdd::ParallelAdd(std::vector<Job> jobs, const WriteOptions& options,
                         const Settings& settings)
    : jobs_(std::move(jobs)), options_(options), settings_(settings), slots_(jobs_.size()),
      held_(jobs_.size(), 0) {
    std::size_t small = 0;
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
        small += !streamed(i);
    }
    // One small member (the application adds one file per command) gains
    // nothing from a thread.
    if (settings_.threads <= 1 || small < 2) {
        return;
    }
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(settings_.threads, small));
    try {
        for (std::size_t i = 0; i < count; ++i) {
            workers_.emplace_back([this] { work(); });
        }
    } catch (const std::system_error&) {
        // Fewer threads than asked for; with none, the writer streams all.
    }
}

ParallelAdd::~ParallelAdd() {
    stop();
}

void ParallelAdd::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    roomFreed_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
    workers_.clear();
}

bool ParallelAdd::streamed(std::size_t index) const {
    return jobs_[index].size > settings_.memberLimit;
}

void ParallelAdd::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        while (nextToEncode_ < jobs_.size() && streamed(nextToEncode_)) {
            ++nextToEncode_;
        }
        if (stopping_ || nextToEncode_ == jobs_.size()) {
            return;
        }
        const Job& job = jobs_[nextToEncode_];
        // Always room for one: the writer waits for the member after the
        // ones it holds, never for one that waits for room.
        if (inFlight_ > 0 && inFlight_ + job.size > settings_.bytesInFlight) {
            roomFreed_.wait(lock);
            continue;
        }
        const std::size_t index = nextToEncode_++;
        inFlight_ += job.size;
        peak_ = std::max(peak_, inFlight_);
        lock.unlock();
        Slot slot;
        try {
            slot.encoded = MemberWriter::encode(*job.member, options_, settings_.memberLimit);
        } catch (...) {
            slot.error = std::current_exception();
        }
        slot.ready = true;
        // Counted from now on by what it holds: mostly far less than its
        // source, about as much when it is stored.
        const std::uint64_t held = slot.encoded ? slot.encoded->bytes.capacity() : 0;
        lock.lock();
        inFlight_ = inFlight_ - job.size + held;
        held_[index] = held;
        peak_ = std::max(peak_, inFlight_);
        slots_[index] = std::move(slot);
        slotReady_.notify_all();
    }
}

std::optional<MemberWriter::Encoded> ParallelAdd::take(const NewMember& expected) {
    std::unique_lock lock(mutex_);
    if (nextToTake_ == jobs_.size() || jobs_[nextToTake_].member != &expected) {
        throw std::logic_error("members taken out of order");
    }
    // The member taken before has been written: its bytes are free.
    if (nextToTake_ > 0 && !streamed(nextToTake_ - 1)) {
        inFlight_ -= held_[nextToTake_ - 1];
        roomFreed_.notify_all();
    }
    const std::size_t index = nextToTake_++;
    if (workers_.empty() || streamed(index)) {
        return std::nullopt;
    }
    slotReady_.wait(lock, [&] { return slots_[index].ready; });
    Slot slot = std::move(slots_[index]);
    slots_[index] = Slot{};
    if (slot.error) {
        std::rethrow_exception(slot.error);
    }
    return std::move(slot.encoded);
}

std::uint64_t ParallelAdd::peakBytesInFlight() const {
    const std::lock_guard lock(mutex_);
    return peak_;
}

} // namespace kiri::lha
