/*
 * Paints a list line in layers: the fill, the text, then the frames on top. The colours, the
 * window's active state and the extent are only stored by their setters, so a change shows at the
 * next paint or layout.
 */
#include "widgets/ContentsDelegate.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QPalette>

namespace kiri::widgets {

// For example 0x00800000 gives QColor(0, 0, 128). The top byte is ignored.
QColor ListColours::fromSetting(std::uint32_t value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

ContentsDelegate::ContentsDelegate(QObject* parent) : QStyledItemDelegate(parent) {
}

void ContentsDelegate::drawFrame(QPainter* painter, const QRect& rect, const QColor& colour) {
    painter->save();
    painter->setPen(QPen(colour, 1));
    painter->setBrush(Qt::NoBrush);
    // drawRect() with a 1-pixel pen covers one pixel more than the rectangle's width and height,
    // so without this the right and bottom edges would fall outside the line.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

void ContentsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    // A line is painted to the view's right edge even when it is shorter.
    QRect rect = option.rect;
    if (const auto* view = qobject_cast<const QAbstractScrollArea*>(option.widget)) {
        // Scrolled sideways by 40 pixels, a line has left() = -40; in a viewport 300 wide it must
        // be at least 340 wide to reach the right edge.
        rect.setWidth(qMax(rect.width(), view->viewport()->width() - rect.left()));
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool selected = option.state & QStyle::State_Selected;
    const bool focused = option.state & QStyle::State_HasFocus;

    painter->save();
    painter->setFont(option.font);
    if (selected && windowActive_) {
        painter->fillRect(rect, colours_.selection);
        painter->setPen(QApplication::palette().color(QPalette::Active, QPalette::HighlightedText));
    } else {
        painter->fillRect(rect, colours_.background);
        painter->setPen(colours_.text);
    }
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();

    // In the active window this frame merges with the fill of the same colour; in an inactive one
    // it is the only mark of the selection.
    if (selected) {
        drawFrame(painter, rect, colours_.selection);
    }
    // Drawn last, since it covers the same pixels as the selection's frame.
    if (focused) {
        drawFrame(painter, rect, Qt::red);
    }
}

QSize ContentsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const QFontMetrics metrics(option.font);
    return QSize(extent_, metrics.height());
}

} // namespace kiri::widgets
