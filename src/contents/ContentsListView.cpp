/*
 * Sets up a list whose lines are never wrapped, elided or edited, so long ones are reached by
 * scrolling sideways, and adds a focus mark for an empty list.
 */
#include "contents/ContentsListView.h"

#include "widgets/ContentsDelegate.h"

#include <QPainter>
#include <QScrollBar>

namespace kiri::contents {

ContentsListView::ContentsListView(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view may measure one line and reuse its size, so the lines must not differ in height.
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setLayoutMode(QListView::SinglePass);
    setMovement(QListView::Static);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    setFocusPolicy(Qt::StrongFocus);
}

void ContentsListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    // Without rows no item is painted that could show the focus, so the frame is drawn here, over
    // the base class's painting.
    if (model() && model()->rowCount() == 0 && hasFocus()) {
        QPainter painter(viewport());
        const int height = fontMetrics().height();
        widgets::ContentsDelegate::drawFrame(&painter, QRect(0, 0, viewport()->width(), height),
                                             Qt::red);
    }
}

void ContentsListView::reset() {
    QListView::reset();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

} // namespace kiri::contents
