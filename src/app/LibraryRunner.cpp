#include "app/LibraryRunner.h"

#include "app/OffApplicationThread.h"
#include "app/RunInputFilter.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace kiri::app {

namespace {

class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// How long the caller waits awake for a run: long enough for a one-file
// append to a disk, whose two flushes take about a millisecond, and far
// below a frame, so that no window is seen to stop painting. Waking up from
// an event loop costs a run of a small member more than the run itself.
constexpr std::chrono::microseconds callerSpinTime{2000};
// How long the worker waits awake for the next run: the application sends
// its runs one after another.
constexpr std::chrono::microseconds workerSpinTime{500};
// How long of either they watch without giving the processor away.
constexpr std::chrono::microseconds busyTime{50};

// Waits until `ready` holds or `spinTime` is over; whether it holds.
template <typename Ready> bool spinUntil(const Ready& ready, std::chrono::microseconds spinTime) {
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0;; ++round) {
        if (ready()) {
            return true;
        }
        // The clock is asked every few rounds only.
        if ((round & 15) != 15) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            continue;
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= spinTime) {
            return ready();
        }
        if (waited >= busyTime) {
            std::this_thread::yield();
        }
    }
}

bool onApplicationThread() {
    if (OffApplicationThread::Marked()) {
        return false;
    }
    auto* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

} // namespace

ArchiverRun LibraryRunner::callSerialised(const Call& call) {
    std::lock_guard lock(runMutex_);
    // A library failure must reach the caller as a failed run, not end the
    // program from inside a worker thread.
    try {
        return call();
    } catch (const std::exception& error) {
        return ArchiverRun::CouldNotRun(std::string("the archiver library failed: ") +
                                        error.what());
    } catch (...) {
        return ArchiverRun::CouldNotRun("the archiver library failed");
    }
}

LibraryRunner::~LibraryRunner() {
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

bool LibraryRunner::post(std::function<void()> job) {
    std::lock_guard lock(queueMutex_);
    if (!worker_.joinable()) {
        try {
            worker_ = std::thread([this] { serve(); });
        } catch (const std::system_error&) {
            return false;
        }
    }
    jobs_.push_back(std::move(job));
    pending_.store(true, std::memory_order_release);
    queued_.notify_one();
    return true;
}

void LibraryRunner::serve() {
    pthread_setname_np(pthread_self(), "kiri-library");
    std::unique_lock lock(queueMutex_);
    while (true) {
        // The application sends its runs one after another: a short spin
        // takes the next one without the sleep and wake-up of a wait.
        if (jobs_.empty() && !stopping_) {
            lock.unlock();
            spinUntil([this] { return pending_.load(std::memory_order_acquire); }, workerSpinTime);
            lock.lock();
        }
        queued_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            return; // stopping, nothing left
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        pending_.store(!jobs_.empty(), std::memory_order_relaxed);
        lock.unlock();
        job();
        lock.lock();
    }
}

ArchiverRun LibraryRunner::run(const Call& call, const Options& options) {
    if (!onApplicationThread()) {
        return callSerialised(call);
    }
    // Who is waiting for whom: the worker ends the run by moving `phase` from
    // running to finished; the caller, before it goes into its event loop,
    // moves it from running to waiting, and then the worker has to end that
    // loop. Whoever moves it first decides, so a run that is over before the
    // caller stops spinning costs no event and no loop at all.
    enum Phase : int { Running, Finished, CallerWaits };
    ArchiverRun result;
    std::optional<QEventLoop> loop;
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    std::atomic<int> phase{Running};
    const bool posted = post([&] {
        result = callSerialised(call);
        if (phase.exchange(Finished, std::memory_order_acq_rel) != CallerWaits) {
            return; // the caller saw it while spinning and may be gone already
        }
        QMetaObject::invokeMethod(
            &*loop, [&loop] { loop->quit(); }, Qt::QueuedConnection);
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_one();
    });
    if (!posted) {
        return callSerialised(call); // no thread to be had: run it here
    }
    // A run of a small member is over in well under a frame: waiting a
    // moment for it spares the event loop's sleep and wake-up, and the wait
    // cursor and input filter, which nobody could see in that time.
    if (spinUntil([&phase] { return phase.load(std::memory_order_acquire) != Running; },
                  callerSpinTime)) {
        return result;
    }
    // A longer run: the windows paint and the timers fire meanwhile, while
    // the user's input waits.
    const bool widgets = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    std::optional<RunInputFilter> inputFilter;
    std::optional<WaitCursor> waitCursor;
    if (widgets) {
        inputFilter.emplace(options.inputWindow);
        if (options.waitCursor) {
            waitCursor.emplace();
        }
    }
    loop.emplace();
    int expected = Running;
    if (phase.compare_exchange_strong(expected, CallerWaits, std::memory_order_acq_rel)) {
        loop->exec();
        // The loop also ends when the application is asked to quit; the run
        // itself is always awaited.
        std::unique_lock lock(doneMutex);
        doneSignal.wait(lock, [&] { return done; });
    }
    return result;
}

} // namespace kiri::app
