/*
 * Paints the pictures of a drag in code, each on a transparent 32 by 32 pixmap. The page or sign
 * sits towards the lower right and the arrow is drawn last, so that nothing covers it. Nothing is
 * cached: each call paints a new pixmap.
 */
#include "viewers/DragCursors.h"

#include <QPainter>

namespace kiri::viewers {

namespace {

constexpr int Size = 32;

// An arrow at the hot spot (top left), as every cursor of the drag shows.
void drawArrow(QPainter& painter) {
    const QPoint arrow[] = {{0, 0}, {0, 15}, {4, 11}, {7, 17}, {9, 16}, {6, 10}, {11, 10}};
    painter.setPen(Qt::white);
    painter.setBrush(Qt::black);
    painter.drawPolygon(arrow, 7);
}

void drawPage(QPainter& painter, QPoint topLeft) {
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(QRect(topLeft, QSize(11, 13)));
    // Lines of text at 3, 6 and 9 below the page's top.
    for (int line = 3; line < 12; line += 3) {
        painter.drawLine(topLeft + QPoint(2, line), topLeft + QPoint(8, line));
    }
}

QPixmap blank() {
    QPixmap pixmap(Size, Size);
    // A pixmap made from a size alone has undefined content until it is filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QPixmap DragCursors::OneEntry() {
    QPixmap pixmap = blank();
    QPainter painter(&pixmap);
    drawPage(painter, {14, 16});
    drawArrow(painter);
    return pixmap;
}

QPixmap DragCursors::SeveralEntries() {
    QPixmap pixmap = blank();
    QPainter painter(&pixmap);
    // The rear page goes first; the front one, 4 left and 4 down, covers part of it.
    drawPage(painter, {18, 12});
    drawPage(painter, {14, 16});
    drawArrow(painter);
    return pixmap;
}

QPixmap DragCursors::NoDrop() {
    QPixmap pixmap = blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::red, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRect(13, 13, 16, 16));
    painter.drawLine(QPoint(16, 16), QPoint(26, 26));
    drawArrow(painter);
    return pixmap;
}

} // namespace kiri::viewers
