#include "app/LibraryRunner.h"

#include "app/RunInputFilter.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <exception>
#include <optional>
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

bool onApplicationThread() {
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
        return {2, std::string("the archiver library failed: ") + error.what()};
    } catch (...) {
        return {2, "the archiver library failed"};
    }
}

ArchiverRun LibraryRunner::run(const Call& call, const Options& options) {
    if (!onApplicationThread()) {
        return callSerialised(call);
    }
    const bool widgets = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    std::optional<RunInputFilter> inputFilter;
    std::optional<WaitCursor> waitCursor;
    if (widgets) {
        inputFilter.emplace(options.inputWindow);
        if (options.waitCursor) {
            waitCursor.emplace();
        }
    }

    ArchiverRun result;
    QEventLoop loop;
    std::thread worker;
    try {
        worker = std::thread([&] {
            result = callSerialised(call);
            QMetaObject::invokeMethod(
                &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        return callSerialised(call); // no thread to be had: run it here
    }
    loop.exec();
    // The loop also ends when the application is asked to quit; the run
    // itself is always awaited.
    worker.join();
    return result;
}

} // namespace kiri::app
