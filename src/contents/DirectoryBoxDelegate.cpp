/*
 * Draws each item in two passes: fill and text first, then the frames on top. The colours and the
 * window's active flag are only stored by their setters, so a change shows at the next repaint.
 * The box is asked for its current index at every paint.
 */
#include "contents/DirectoryBoxDelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>

namespace kiri::contents {

DirectoryBoxDelegate::DirectoryBoxDelegate(QComboBox* box, QObject* parent)
    : QStyledItemDelegate(parent), box_(box) {
}

void DirectoryBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const QRect rect = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const bool focused = option.state & QStyle::State_HasFocus;
    // The box's chosen item, which can differ from the one highlighted in the open list.
    const bool current = index.row() == box_->currentIndex();

    painter->save();
    painter->setFont(option.font);
    if (selected && windowActive_) {
        painter->fillRect(rect, colours_.selection);
        painter->setPen(QApplication::palette().color(QPalette::Active, QPalette::HighlightedText));
    } else {
        painter->fillRect(rect, Qt::white);
        painter->setPen(current ? colours_.text : QColor(Qt::black));
    }
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
    if (selected) {
        widgets::ContentsDelegate::drawFrame(painter, rect, colours_.selection);
    }
    // Drawn last, so that red covers the selection frame when an item has both.
    if (focused) {
        widgets::ContentsDelegate::drawFrame(painter, rect, Qt::red);
    }
}

QSize DirectoryBoxDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const QFontMetrics metrics(option.font);
    // The text starts at the left edge, so the 4 extra pixels stay free at its right: a 100 pixel
    // text asks for 104.
    return QSize(metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 4,
                 metrics.height());
}

} // namespace kiri::contents
