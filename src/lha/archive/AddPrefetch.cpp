#include "lha/archive/AddPrefetch.h"

#include "lha/archive/FileHandle.h"
#include "lha/archive/MemberWriter.h"
#include "lha/archive/ParallelAdd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <system_error>
#include <unistd.h>

namespace kiri::lha {

namespace {

// How far ahead of the commands the workers go, in files and in bytes of
// data not yet taken.
constexpr std::size_t filesAhead = 256;
constexpr std::uint64_t bytesAhead = 8 * 1024 * 1024;

// Longer than a tick of the clock that stamps file times: a file changed
// less than this before it was read may have been changed again since
// without its times showing it.
constexpr long settleNanoseconds = 50'000'000;

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           sameTime(a.st_mtim, b.st_mtim) && sameTime(a.st_ctim, b.st_ctim);
}

timespec earlier(timespec t, long nanoseconds) {
    t.tv_nsec -= nanoseconds;
    while (t.tv_nsec < 0) {
        t.tv_nsec += 1'000'000'000;
        --t.tv_sec;
    }
    return t;
}

} // namespace

AddPrefetch::~AddPrefetch() {
    stop();
}

void AddPrefetch::start(std::vector<std::filesystem::path> files, std::string method) {
    std::unique_lock lock(mutex_);
    stopLocked(lock);
    entries_.resize(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        entries_[i].path = std::move(files[i]);
    }
    method_ = std::move(method);
    stopping_ = false;
    filling_ = true;
    // Two workers keep ahead of commands that add tiny files; more are
    // started when a command finds its file not yet done.
    addWorkers(std::min<std::size_t>(2, entries_.size()));
}

void AddPrefetch::addWorkers(std::size_t count) {
    try {
        for (std::size_t i = 0; i < count; ++i) {
            workers_.emplace_back([this] { work(); });
        }
    } catch (const std::system_error&) {
        // Fewer workers, or none: the commands read what is left themselves.
    }
}

void AddPrefetch::stop() {
    std::unique_lock lock(mutex_);
    stopLocked(lock);
}

void AddPrefetch::stopLocked(std::unique_lock<std::mutex>& lock) {
    stopping_ = true;
    ++list_;
    roomAhead_.notify_all();
    entryDone_.notify_all();
    std::vector<std::thread> workers = std::move(workers_);
    workers_.clear();
    lock.unlock();
    for (std::thread& worker : workers) {
        worker.join();
    }
    lock.lock();
    entries_.clear();
    next_ = consumed_ = 0;
    held_ = 0;
}

bool AddPrefetch::workAvailable() const {
    return next_ < entries_.size() && next_ < consumed_ + filesAhead && held_ < bytesAhead;
}

bool AddPrefetch::halfUsed() const {
    return next_ <= consumed_ + filesAhead / 2 && held_ <= bytesAhead / 2;
}

void AddPrefetch::work() {
    pthread_setname_np(pthread_self(), "kiri-prefetch");
    std::unique_lock lock(mutex_);
    while (true) {
        roomAhead_.wait(lock, [this] {
            next_ = std::max(next_, consumed_); // the commands went past those
            return stopping_ || (filling_ && workAvailable());
        });
        if (stopping_) {
            return;
        }
        const std::size_t index = next_++;
        Entry& entry = entries_[index];
        entry.state = State::Working;
        lock.unlock();
        const bool ready = prefetch(entry);
        lock.lock();
        if (ready && !entry.passed) {
            entry.state = State::Ready;
            held_ += entry.data.data.size();
        } else {
            entry.state = State::Unusable;
            entry.data = {};
        }
        if (!workAvailable()) {
            filling_ = false; // full: until the commands have used half of it
        }
        if (takersWaiting_ > 0) {
            entryDone_.notify_all();
        }
    }
}

bool AddPrefetch::prefetch(Entry& entry) const {
    struct stat linkStatus {};
    if (::lstat(entry.path.c_str(), &linkStatus) != 0 || !S_ISREG(linkStatus.st_mode) ||
        static_cast<std::uint64_t>(linkStatus.st_size) > sizeLimit) {
        return false;
    }
    ::clock_gettime(CLOCK_REALTIME, &entry.readStart);
    const FileHandle file(
        ::open(entry.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat opened {
    }, after{};
    if (!file.valid() || ::fstat(file.get(), &opened) != 0 || !sameFile(opened, linkStatus)) {
        return false;
    }
    try {
        const std::vector<std::uint8_t> bytes =
            file.readWhole(static_cast<std::size_t>(opened.st_size));
        // Changed while it was read: the command reads it itself.
        if (bytes.size() != static_cast<std::size_t>(opened.st_size) ||
            ::fstat(file.get(), &after) != 0 || !sameFile(after, opened)) {
            return false;
        }
        entry.data = MemberWriter::encodeData(bytes, method_);
    } catch (const std::exception&) {
        return false;
    }
    entry.status = opened;
    return true;
}

std::optional<PrefetchedData> AddPrefetch::take(const std::filesystem::path& file,
                                                const struct stat& now, const std::string& method) {
    std::unique_lock lock(mutex_);
    if (stopping_ || method != method_) {
        return std::nullopt; // no list, or one being ended
    }
    const std::size_t end = std::min(entries_.size(), consumed_ + filesAhead);
    std::size_t index = consumed_;
    while (index < end && entries_[index].path.native() != file.native()) {
        ++index;
    }
    if (index == end) {
        return std::nullopt; // not on the list: nothing passed
    }
    for (std::size_t i = consumed_; i < index; ++i) {
        Entry& passed = entries_[i];
        passed.passed = true;
        if (passed.state == State::Ready) {
            held_ -= passed.data.data.size();
            passed.data = {};
            passed.state = State::Unusable;
        }
    }
    consumed_ = index + 1;
    next_ = std::max(next_, consumed_);
    if (!filling_ && workAvailable() && halfUsed()) {
        filling_ = true;
        roomAhead_.notify_all();
    }
    if (entries_[index].state != State::Ready && workers_.size() < ParallelAdd::defaultThreads()) {
        addWorkers(1); // the workers fall behind the commands
    }
    // Being read or encoded right now: that is sooner done than begun anew.
    const std::uint64_t list = list_;
    ++takersWaiting_;
    entryDone_.wait(lock, [&] { return list_ != list || entries_[index].state != State::Working; });
    --takersWaiting_;
    if (list_ != list || entries_[index].state != State::Ready) {
        return std::nullopt;
    }
    Entry& entry = entries_[index];
    held_ -= entry.data.data.size();
    entry.state = State::Unusable;
    PrefetchedData data = std::move(entry.data);
    entry.data = {};
    const timespec settled = earlier(entry.readStart, settleNanoseconds);
    if (!sameFile(now, entry.status) || !before(now.st_ctim, settled) ||
        !before(now.st_mtim, settled)) {
        return std::nullopt;
    }
    ++used_;
    return data;
}

std::uint64_t AddPrefetch::used() const {
    std::lock_guard lock(mutex_);
    return used_;
}

} // namespace kiri::lha
