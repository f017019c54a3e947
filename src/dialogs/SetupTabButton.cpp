/*
 * Paints a push button as a page tab with bevelled upper corners. The highlighted tab is plain
 * grey and open at the bottom; the others get a darker lower half, a closing line and an embossed
 * caption. The highlight is set from outside and is independent of the button's pressed state.
 */
#include "dialogs/SetupTabButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace kiri::dialogs {
namespace {

constexpr int Bevel = 4;
const QColor LightGrey(192, 192, 192);
const QColor DarkGrey(128, 128, 128);

} // namespace

SetupTabButton::SetupTabButton(QWidget* parent) : QPushButton(parent) {
    // In a dialog, push buttons are auto-default, and Enter would press a focused tab.
    setAutoDefault(false);
    setDefault(false);
}

void SetupTabButton::setHighlighted(bool on) {
    if (highlighted_ != on) {
        highlighted_ = on;
        update();
    }
}

void SetupTabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect().adjusted(0, 0, -1, -1);
    // The outline: up the left side, across the top with bevelled corners,
    // down the right side.
    QPainterPath outline;
    // The path is left open at the bottom. fillPath closes it implicitly, but drawPath draws no
    // bottom edge, so a highlighted tab runs into the page below.
    outline.moveTo(area.left(), area.bottom());
    outline.lineTo(area.left(), area.top() + Bevel);
    outline.lineTo(area.left() + Bevel, area.top());
    outline.lineTo(area.right() - Bevel, area.top());
    outline.lineTo(area.right(), area.top() + Bevel);
    outline.lineTo(area.right(), area.bottom());
    painter.fillPath(outline, LightGrey);

    // drawText would show the "&" of a shortcut literally here. text() returns a copy, so the
    // button keeps its shortcut.
    const QString caption = text().remove(u'&');
    if (highlighted_) {
        painter.setPen(Qt::black);
        painter.drawText(area, Qt::AlignCenter, caption);
    } else {
        // For an area 19 high the band starts at row 9 and is 9 high, leaving row 18 to the black
        // line.
        const QRect band(area.left() + 1, area.top() + area.height() / 2, area.width() - 1,
                         area.height() - area.height() / 2 - 1);
        painter.fillRect(band, DarkGrey);
        painter.setPen(Qt::white);
        painter.drawLine(area.left(), area.bottom() - 1, area.right(), area.bottom() - 1);
        painter.setPen(Qt::black);
        painter.drawLine(area.left(), area.bottom(), area.right(), area.bottom());
        painter.setPen(Qt::white);
        // The white copy lies one pixel right and down and must come first, so that the black text
        // covers it.
        painter.drawText(area.translated(1, 1), Qt::AlignCenter, caption);
        painter.setPen(Qt::black);
        painter.drawText(area, Qt::AlignCenter, caption);
    }
    painter.setPen(Qt::black);
    // The outline is drawn after the fills, which would otherwise cover parts of it.
    painter.drawPath(outline);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = area.adjusted(Bevel, Bevel, -Bevel, -Bevel);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

} // namespace kiri::dialogs
