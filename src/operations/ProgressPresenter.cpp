/*
 * Limits how often a progress window repaints while its labels stay current. BeginState decides
 * whether a state is due and otherwise suspends painting; Present then either paints and restarts
 * the clock or just serves input. The single-shot timer calls Release, so a held-back state still
 * appears.
 */
#include "operations/ProgressPresenter.h"

#include "app/RunInputFilter.h"
#include "operations/OperationWindowShowing.h"

#include <QCoreApplication>
#include <QWidget>
#include <algorithm>

namespace kiri::operations {

ProgressPresenter::ProgressPresenter(QWidget& window) : window_(window) {
    catchUp_.setSingleShot(true);
    QObject::connect(&catchUp_, &QTimer::timeout, &window, [this] { Release(); });
}

void ProgressPresenter::BeginState(bool final) {
    due_ = final || !window_.isVisible() || !lastShown_.isValid() ||
           lastShown_.elapsed() >= frameMilliseconds;
    if (due_) {
        return;
    }
    window_.setUpdatesEnabled(false);
    if (!catchUp_.isActive()) {
        // With 13 of the 20 ms gone the timer gets 7; the floor of 1 covers a frame that ran out
        // since the test above.
        catchUp_.start(int(std::max<qint64>(1, frameMilliseconds - lastShown_.elapsed())));
    }
}

void ProgressPresenter::Present(bool serveStop) {
    if (due_) {
        catchUp_.stop();
        window_.setUpdatesEnabled(true);
        PresentOperationWindow(window_, serveStop);
        lastShown_.start();
        return;
    }
    if (serveStop) {
        const app::RunInputFilter onlyThisWindow(&window_);
        QCoreApplication::processEvents();
    }
}

void ProgressPresenter::Release() {
    window_.setUpdatesEnabled(true); // the held-back state is painted by the event loop
    lastShown_.start();
}

} // namespace kiri::operations
