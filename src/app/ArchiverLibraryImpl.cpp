/*
 * Sends each command through the runner, whose work function calls either the ZIP module or the
 * LZH session and turns the LZH result into the application's own records. When an LZH run has to
 * wait for an archive, its thread posts a request for the wait window to the application's thread
 * and goes on asking a shared flag, which the window sets when the user gives up. That shared
 * state is made anew for each run and outlives it as long as a posted request still holds it.
 */
#include "app/ArchiverLibraryImpl.h"

#include "app/ArchiveLockWaitDlg.h"
#include "app/OffApplicationThread.h"
#include "lha/CommandInterpreter.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <atomic>

namespace kiri::app {

// A change that waits for another program's change of its archive: the run's
// thread asks whether to go on waiting, the window's 中止 says no.
struct ArchiverLibraryImpl::LockWait {
    // Atomic because the window sets it on the application's thread while the run's thread reads
    // it.
    std::atomic<bool> abandoned{false};
    // Whether the wait window may be shown: the run was called on the
    // application's thread, which owns the two fields below.
    bool windowAllowed = false;
    // Tells a request for the window that is delivered after the run that it comes too late.
    bool runEnded = false;
    // Turns null by itself if the window's parent deletes it first, so the run never deletes it
    // twice.
    QPointer<ArchiveLockWaitDlg> window;
};

namespace {

// Failed leaves the switch for the last return, so a value outside the cases also counts as a
// failure and never as a success.
MemberOutcome::Kind kindOf(lha::MemberOutcome::Kind kind) {
    using Lha = lha::MemberOutcome::Kind;
    switch (kind) {
    case Lha::Extracted:
        return MemberOutcome::Kind::Extracted;
    case Lha::Skipped:
        return MemberOutcome::Kind::Skipped;
    case Lha::NotNewer:
        return MemberOutcome::Kind::NotNewer;
    case Lha::Added:
        return MemberOutcome::Kind::Added;
    case Lha::Replaced:
        return MemberOutcome::Kind::Replaced;
    case Lha::Deleted:
        return MemberOutcome::Kind::Deleted;
    case Lha::Tested:
        return MemberOutcome::Kind::Tested;
    case Lha::Failed:
        break;
    }
    return MemberOutcome::Kind::Failed;
}

// Empties the members and the reason of the result it is given, so the caller must not read those
// afterwards. The counts are only copied, by position, so their order must follow the fields of
// RunCounts.
RunRecords recordsOf(lha::CommandResult& result) {
    RunRecords records;
    const lha::CommandCounts& counts = result.counts;
    records.counts = {counts.listed,   counts.extracted, counts.tested,  counts.added,
                      counts.replaced, counts.deleted,   counts.skipped, counts.failed};
    records.members.reserve(result.members.size());
    for (lha::MemberOutcome& member : result.members) {
        // Built before the path and the reason are moved out below, while the member is still
        // whole.
        std::string line =
            member.kind == lha::MemberOutcome::Kind::Failed ? member.failureLine() : std::string();
        records.members.push_back({kindOf(member.kind), std::move(member.path),
                                   std::move(member.reason), std::move(line)});
    }
    records.reason = std::move(result.reason);
    return records;
}

// The cast gives null without an application or with one that has no widgets, so no window is
// attempted in either case.
bool onWidgetApplicationThread() {
    if (OffApplicationThread::Marked()) {
        return false;
    }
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
    // Without the background mode the caller's window is dropped here, so its input is not served
    // during the run.
    options.inputWindow = lha_->backgroundMode() != 0 ? inputWindow : nullptr;
    options.waitCursor = lha_->cursorMode() != 0;
    // Shared, not on the stack: a queued request for the window can still hold it after this
    // function has returned.
    const auto wait = std::make_shared<LockWait>();
    wait->windowAllowed = onWidgetApplicationThread();
    ArchiverRun result =
        runner_.run([&] { return runOnce(kind, command, workingDirectory, wait); }, options);
    if (wait->windowAllowed) {
        // Set before the window goes, so a request still in the event queue finds the run ended
        // and opens nothing. Deleting is harmless when no window was ever shown.
        wait->runEnded = true;
        delete wait->window.data();
    }
    // Giving up counts only if the run failed: when the archive came free just as the button was
    // pressed and the run succeeded, the caller carries on as usual.
    result.gaveUpWaiting = result.result != 0 && wait->abandoned.load();
    return result;
}

void ArchiverLibraryImpl::ShowLockWait(const std::shared_ptr<LockWait>& wait,
                                       const QString& archivePath) {
    // Runs on the application's thread, like the end of run(), so these two fields need no lock.
    if (wait->runEnded || wait->window) {
        return;
    }
    wait->window = new ArchiveLockWaitDlg(archivePath, QApplication::activeWindow());
    // The lambda holds the shared state itself, so the flag it sets exists as long as the
    // connection does.
    QObject::connect(wait->window, &ArchiveLockWaitDlg::abandoned,
                     [wait] { wait->abandoned.store(true); });
    wait->window->show();
    wait->window->raise();
    wait->window->activateWindow();
}

ArchiverRun ArchiverLibraryImpl::runOnce(ArchiveKind kind, const std::string& command,
                                         const std::filesystem::path& workingDirectory,
                                         const std::shared_ptr<LockWait>& wait) const {
    // The wait state is not used on this path, so a ZIP run never reports that the user gave up
    // waiting.
    if (kind == ArchiveKind::Zip) {
        // The module takes absolute paths only; it has no working directory.
        return zip_->run(command);
    }
    lha::CommandHooks hooks;
    // Called on the run's thread: the window is shown on the application's.
    hooks.waitForArchive = [wait](const std::filesystem::path& archive, bool first) {
        // Only the first question of a wait asks for the window; the later ones just read the
        // flag.
        if (first && wait->windowAllowed) {
            const QString path = QString::fromStdString(archive.string());
            // Queued, so the run's thread does not stop for the window. The path and the state are
            // captured by value because this call returns before they are used.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [wait, path] { ShowLockWait(wait, path); },
                Qt::QueuedConnection);
        }
        return !wait->abandoned.load();
    };
    lha::CommandResult result = lha::runCommand(*lha_, command, workingDirectory, hooks);
    ArchiverRun run(result.status, std::move(result.output), std::move(result.warnings));
    // The output and the warnings are already moved out, but recordsOf reads only the counts, the
    // members and the reason, which are still intact.
    run.records = recordsOf(result);
    return run;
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

void ArchiverLibraryImpl::deferLhaDurability() {
    lha_->deferDurability();
}

std::string ArchiverLibraryImpl::makeLhaDurable() {
    // The flushes on the worker, while the window paints.
    std::string failure;
    LibraryRunner::Options options;
    options.waitCursor = lha_->cursorMode() != 0;
    const ArchiverRun run = runner_.run(
        [&] {
            // Written on the worker and read below only after the runner has returned.
            failure = lha_->makeDurable();
            return ArchiverRun();
        },
        options);
    // The session's own reason comes first; the runner's text is used only when the run failed
    // without one. Empty means that both succeeded.
    return failure.empty() && run.result != 0 ? run.output : failure;
}

void ArchiverLibraryImpl::setLhaBackgroundMode(int flag) {
    lha_->setBackgroundMode(flag);
}

void ArchiverLibraryImpl::setLhaCursorMode(int flag) {
    lha_->setCursorMode(flag);
}

} // namespace kiri::app
