#include "app/RunInputFilter.h"

#include <QCoreApplication>
#include <QEvent>

namespace kiri::app {

namespace {

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod: // text typed through an input method (Japanese)
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The widget an event is meant for: the receiver itself, or for a shortcut
// or action the widget that owns it.
const QWidget* targetWidget(QObject* receiver) {
    for (QObject* object = receiver; object != nullptr; object = object->parent()) {
        if (object->isWidgetType()) {
            return static_cast<const QWidget*>(object);
        }
    }
    return nullptr;
}

} // namespace

RunInputFilter::RunInputFilter(QWidget* inputWindow) : inputWindow_(inputWindow) {
    QCoreApplication::instance()->installEventFilter(this);
}

RunInputFilter::~RunInputFilter() {
    if (auto* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

bool RunInputFilter::blocks(QObject* receiver, QEvent* event) const {
    const QEvent::Type type = event->type();
    // A window closed by the program itself goes on closing; the user's
    // close (the title bar) waits like any other input.
    const bool userClose = type == QEvent::Close && event->spontaneous();
    if (!userClose && !isUserInput(type)) {
        return false;
    }
    // Events for the native window are passed on to its widgets and judged
    // there; shortcuts and actions are judged by the widget that owns them.
    if (receiver->isWindowType()) {
        return false;
    }
    return !servesInputOf(targetWidget(receiver));
}

bool RunInputFilter::servesInputOf(const QWidget* widget) const {
    // A window that the run itself opened for the user (the wait for
    // another change of the archive) takes its input too.
    if (widget != nullptr && widget->window()->property(ServedDuringRunsProperty).toBool()) {
        return true;
    }
    const QWidget* input = inputWindow_.data();
    return input != nullptr && widget != nullptr &&
           (widget == input || input->isAncestorOf(widget));
}

bool RunInputFilter::eventFilter(QObject* watched, QEvent* event) {
    if (!blocks(watched, event)) {
        return false;
    }
    // An ignored close keeps the window open; an ignored drag shows that
    // nothing can be dropped.
    event->ignore();
    return true;
}

} // namespace kiri::app
