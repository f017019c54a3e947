/*
 * Draws an indented list of folders, all of it steered by one number, the row of the current
 * directory. The rows above that row are its ancestors, one level deeper each, and the rows below
 * it share the next level. The delegate asks the box for picture, level and height while it
 * measures and paints, so whoever fills the list must set the depth to match the items.
 */
#include "dialogs/CDirListBox.h"

#include "widgets/ContentsDelegate.h"
#include "widgets/Resources.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

namespace kiri::dialogs {

namespace {

// A 16 x 16 picture with its pure blue pixels made transparent.
QPixmap picture(int number) {
    QPixmap pixmap(QStringLiteral(":/bitmap%1.xpm").arg(number));
    pixmap.setMask(pixmap.createMaskFromColor(QColor(0, 0, 255)));
    return pixmap;
}

// The picture, then the text 20 pixels right of it, both centred in a tall item.
void drawPictureAndText(QPainter* painter, const QStyleOptionViewItem& option, const QString& text,
                        int pictureNumber, int pictureLeft) {
    const QRect rect = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = QApplication::palette();
    painter->save();
    // The Active colours are asked for by name, so a selected row looks the same when its window
    // is inactive.
    painter->fillRect(rect, selected ? palette.color(QPalette::Active, QPalette::Highlight)
                                     : palette.color(QPalette::Base));
    // An item 20 pixels high puts the picture 2 pixels down.
    const int shift = rect.height() > 16 ? (rect.height() - 16) / 2 : 0;
    painter->drawPixmap(pictureLeft, rect.top() + shift, picture(pictureNumber));
    painter->setPen(selected ? palette.color(QPalette::Active, QPalette::HighlightedText)
                             : palette.color(QPalette::Text));
    painter->setFont(option.font);
    const QRect textRect(pictureLeft + 20, rect.top(), rect.right() - pictureLeft - 20,
                         rect.height());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

} // namespace

CDirListBox::CDirListBox(QWidget* parent) : QListWidget(parent) {
    widgets::PrepareResources();
    // The view does not own its delegate; the parent given here does, and so box_ lives as long as
    // the delegate.
    setItemDelegate(new DirListDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
}

void CDirListBox::setCurrentDirDepth(int depth) {
    depth_ = depth;
    // Pictures and indents follow from the depth, so they change even when the item texts do not.
    viewport()->update();
}

void CDirListBox::focusInEvent(QFocusEvent* event) {
    // A click chooses its own row, which this must not override.
    if (event->reason() != Qt::MouseFocusReason) {
        setCurrentRow(depth_);
    }
    QListWidget::focusInEvent(event);
}

void CDirListBox::focusOutEvent(QFocusEvent* event) {
    clearSelection();
    // clearSelection() leaves the current item in place, so that is taken away separately.
    setCurrentRow(-1);
    verticalScrollBar()->setValue(0);
    QListWidget::focusOutEvent(event);
}

// With depth_ 2, rows 0, 1 and 2 have levels 0, 1 and 2, and the rows from 3 on have level 3.
int CDirListBox::levelOf(int row) const {
    return row > depth_ ? depth_ + 1 : row;
}

int CDirListBox::pictureOf(int row) const {
    if (row > depth_) {
        return 139;
    }
    return row == depth_ ? 141 : 140;
}

int CDirListBox::itemHeight() const {
    return qMax(16, fontMetrics().height() + 2);
}

DirListDelegate::DirListDelegate(CDirListBox* box) : QStyledItemDelegate(box), box_(box) {
}

void DirListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const int row = index.row();
    drawPictureAndText(painter, option, index.data().toString(), box_->pictureOf(row),
                       option.rect.left() + 4 * box_->levelOf(row) + 4);
    // Drawn last, as the item's background would cover the frame.
    if (option.state & QStyle::State_HasFocus) {
        widgets::ContentsDelegate::drawFrame(painter, option.rect, Qt::red);
    }
}

QSize DirListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const QFontMetrics metrics(option.font);
    // Matches paint(): at level 3 a text 100 pixels wide asks for 140, its drawing starts at 36
    // and 103 pixels are left for it.
    return QSize(metrics.horizontalAdvance(index.data().toString()) + 24 +
                     4 * box_->levelOf(index.row()) + 4,
                 box_->itemHeight());
}

} // namespace kiri::dialogs
