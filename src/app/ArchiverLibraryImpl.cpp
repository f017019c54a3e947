#include "app/ArchiverLibraryImpl.h"

#include "app/ArchiveLockWaitDlg.h"
#include "lha/CommandInterpreter.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <atomic>

namespace kiri::app {

// A change that waits for another program's change of its archive: the run's
// thread asks whether to go on waiting, the window's 中止 says no.
struct ArchiverLibraryImpl::LockWait {
    std::atomic<bool> abandoned{false};
    // Whether the wait window may be shown: the run was called on the
    // application's thread, which owns the two fields below.
    bool windowAllowed = false;
    bool runEnded = false;
    QPointer<ArchiveLockWaitDlg> window;
};

namespace {

bool onWidgetApplicationThread() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    return application != nullptr && QThread::currentThread() == application->thread();
}

} // namespace

ArchiverLibraryImpl::ArchiverLibraryImpl(const ZipModuleBinding::Search& zipSearch)
    : lha_(std::make_unique<lha::Session>()) {
    // A new session starts in the modes the program starts with (background
    // 0, cursor 1); a stoppable run changes them and puts them back
    // afterwards (StoppableRunModes).
    zip_ = std::make_unique<ZipModuleBinding>(zipSearch);
}

ArchiverLibraryImpl::~ArchiverLibraryImpl() = default;

ArchiverRun ArchiverLibraryImpl::run(ArchiveKind kind, const std::string& command,
                                     const std::filesystem::path& workingDirectory,
                                     QWidget* inputWindow) {
    LibraryRunner::Options options;
    options.inputWindow = lha_->backgroundMode() != 0 ? inputWindow : nullptr;
    options.waitCursor = lha_->cursorMode() != 0;
    const auto wait = std::make_shared<LockWait>();
    wait->windowAllowed = onWidgetApplicationThread();
    ArchiverRun result =
        runner_.run([&] { return runOnce(kind, command, workingDirectory, wait); }, options);
    if (wait->windowAllowed) {
        wait->runEnded = true;
        delete wait->window.data();
    }
    return result;
}

void ArchiverLibraryImpl::ShowLockWait(const std::shared_ptr<LockWait>& wait,
                                       const QString& archivePath) {
    if (wait->runEnded || wait->window) {
        return;
    }
    wait->window = new ArchiveLockWaitDlg(archivePath, QApplication::activeWindow());
    QObject::connect(wait->window, &ArchiveLockWaitDlg::abandoned,
                     [wait] { wait->abandoned.store(true); });
    wait->window->show();
    wait->window->raise();
    wait->window->activateWindow();
}

ArchiverRun ArchiverLibraryImpl::runOnce(ArchiveKind kind, const std::string& command,
                                         const std::filesystem::path& workingDirectory,
                                         const std::shared_ptr<LockWait>& wait) const {
    if (kind == ArchiveKind::Zip) {
        // The module takes absolute paths only; it has no working directory.
        return zip_->run(command);
    }
    lha::CommandHooks hooks;
    // Called on the run's thread: the window is shown on the application's.
    hooks.waitForArchive = [wait](const std::filesystem::path& archive, bool first) {
        if (first && wait->windowAllowed) {
            const QString path = QString::fromStdString(archive.string());
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [wait, path] { ShowLockWait(wait, path); },
                Qt::QueuedConnection);
        }
        return !wait->abandoned.load();
    };
    auto result = lha::runCommand(*lha_, command, workingDirectory, hooks);
    return {result.status, std::move(result.output), std::move(result.warnings)};
}

bool ArchiverLibraryImpl::zipAvailable() const {
    return zip_->available();
}

void ArchiverLibraryImpl::prefetchLhaAdditions(const std::vector<std::filesystem::path>& files) {
    lha_->prefetchAdditions(files);
}

void ArchiverLibraryImpl::endLhaAdditions() {
    lha_->endPrefetchedAdditions();
}

void ArchiverLibraryImpl::setLhaBackgroundMode(int flag) {
    lha_->setBackgroundMode(flag);
}

void ArchiverLibraryImpl::setLhaCursorMode(int flag) {
    lha_->setCursorMode(flag);
}

} // namespace kiri::app
