/*
 * Makes progress and wait windows visible without waiting for the event loop.
 */
#include "operations/OperationWindowShowing.h"

#include "app/RunInputFilter.h"

#include <QCoreApplication>
#include <QWidget>

namespace kiri::operations {

void PresentOperationWindow(QWidget& window, bool serveStop) {
    if (!window.isVisible()) {
        window.show();
    }
    window.repaint();
    if (serveStop) {
        // The filter must live while processEvents runs; it keeps the user's input from reaching
        // other windows in mid-run.
        const app::RunInputFilter onlyThisWindow(&window);
        QCoreApplication::processEvents();
    }
}

void CentreOnParent(QWidget& window) {
    if (QWidget* owner = window.parentWidget()) {
        window.move(owner->geometry().center() - window.rect().center());
    }
}

} // namespace kiri::operations
