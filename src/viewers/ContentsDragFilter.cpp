#include "viewers/ContentsDragFilter.h"

#include "viewers/DragCursors.h"

#include <QAbstractItemView>
#include <QDrag>
#include <QGuiApplication>
#include <QMouseEvent>

namespace kiri::viewers {

namespace {

DragSelection::Keys KeysOf(Qt::KeyboardModifiers modifiers) {
    return {modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::ShiftModifier)};
}

} // namespace

ContentsDragFilter::ContentsDragFilter(QAbstractItemView& list, DragDropWindowKind kind,
                                       ProducerForDrag producerForDrag)
    : list_(list), marks_(list), selection_(kind), producerForDrag_(std::move(producerForDrag)) {
    list_.viewport()->installEventFilter(this);
}

bool ContentsDragFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_.viewport() || !list_.model()) {
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return press(mouse);
    case QEvent::MouseButtonDblClick:
        // A double click on an entry runs it (the window's own filter); below
        // the last entry it is a press like any other.
        return rowAt(mouse->position().toPoint()) < 0 && press(mouse);
    case QEvent::MouseMove:
        return move(mouse);
    case QEvent::MouseButtonRelease:
        return release(mouse);
    default:
        return false;
    }
}

int ContentsDragFilter::rowAt(QPoint viewportPoint) const {
    const QModelIndex index = list_.indexAt(viewportPoint);
    return index.isValid() ? index.row() : -1;
}

int ContentsDragFilter::itemHeight() const {
    const int height = list_.sizeHintForRow(0);
    return height > 0 ? height : list_.fontMetrics().height();
}

bool ContentsDragFilter::press(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return false;
    }
    list_.setFocus(Qt::MouseFocusReason);
    selection_.Press(rowAt(event->position().toPoint()), event->globalPosition().toPoint(),
                     KeysOf(event->modifiers()), marks_);
    return true;
}

bool ContentsDragFilter::move(QMouseEvent* event) {
    if (!event->buttons().testFlag(Qt::LeftButton)) {
        return false;
    }
    if (selection_.Move(event->globalPosition().toPoint(), itemHeight(), marks_)) {
        drag();
    }
    return true;
}

bool ContentsDragFilter::release(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return false;
    }
    selection_.Release(rowAt(event->position().toPoint()), KeysOf(event->modifiers()), marks_);
    return true;
}

void ContentsDragFilter::drag() {
    auto* data = new DragOutMimeData(producerForDrag_());
    auto* drag = new QDrag(&list_);
    drag->setMimeData(data);
    const bool several = list_.selectionModel()->selectedRows().size() > 1;
    const QPixmap picture = several ? DragCursors::SeveralEntries() : DragCursors::OneEntry();
    drag->setDragCursor(picture, Qt::CopyAction);
    drag->setDragCursor(DragCursors::NoDrop(), Qt::IgnoreAction);
    // Copy only: a target never moves the files away from under a second
    // request. The drag object stays with the platform until the target
    // has its data: a target asks for it at the drop, after exec() returns.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    selection_.DragEnded();
}

} // namespace kiri::viewers
