/*
 * Fills a combo box with one entry per mounted volume and paints each entry as a small picture
 * followed by its text. The volume vector and the combo items are built together in the same
 * order, so an index into one is an index into the other; lookups by root and by picture depend on
 * that. The closed box paints itself in paintEvent, while the open list is painted by the
 * delegate, and both ask pictureOf for the picture number.
 */
#include "dialogs/CDriveComboBox.h"

#include "widgets/Resources.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace kiri::dialogs {

namespace {

// Pure blue (0, 0, 255) in the bitmap is masked out, so the background shows through there.
QPixmap drivePicture(int number) {
    QPixmap pixmap(QStringLiteral(":/bitmap%1.xpm").arg(number));
    pixmap.setMask(pixmap.createMaskFromColor(QColor(0, 0, 255)));
    return pixmap;
}

} // namespace

CDriveComboBox::CDriveComboBox(QWidget* parent) : QComboBox(parent) {
    widgets::PrepareResources();
    setItemDelegate(new DriveDelegate(this));
    setEditable(false);
}

void CDriveComboBox::fill() {
    setVolumes(VolumeList::mounted());
}

// Signals are blocked while the items change, so a listener to index changes never sees a
// half-filled box. The volumes are stored first because the items are made from them.
void CDriveComboBox::setVolumes(std::vector<Volume> volumes) {
    const QSignalBlocker quiet(this);
    volumes_ = std::move(volumes);
    clear();
    for (const Volume& volume : volumes_) {
        addItem(volume.displayText());
    }
}

int CDriveComboBox::indexOfRoot(const QString& root) const {
    for (size_t i = 0; i < volumes_.size(); ++i) {
        if (volumes_[i].root == root) {
            return int(i);
        }
    }
    return -1;
}

QString CDriveComboBox::rootAt(int index) const {
    if (index < 0 || index >= int(volumes_.size())) {
        return {};
    }
    return volumes_[size_t(index)].root;
}

// An index without a volume, such as -1 when nothing is chosen, falls back to picture 176.
int CDriveComboBox::pictureOf(int index) const {
    if (index < 0 || index >= int(volumes_.size())) {
        return 176;
    }
    return VolumeList::pictureFor(itemText(index), volumes_[size_t(index)].kind);
}

void CDriveComboBox::paintEvent(QPaintEvent*) {
    // The closed box shows the chosen volume with its picture too.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Text and icon are emptied so the style draws only the frame and arrow; both are drawn by
    // hand below.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const int index = currentIndex();
    if (index >= 0) {
        // Centres a picture 16 pixels high: a field of 20 gives a shift of 2, one of 16 or less
        // gives 0.
        const int shift = field.height() > 16 ? (field.height() - 16) / 2 : 0;
        painter.drawPixmap(field.left() + 4, field.top() + shift, drivePicture(pictureOf(index)));
        painter.drawText(field.adjusted(24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         itemText(index));
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = field;
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

DriveDelegate::DriveDelegate(CDriveComboBox* box) : QStyledItemDelegate(box), box_(box) {
}

// The row is passed back to the box because the picture depends on the volume's kind, which the
// model index does not carry.
void DriveDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const QRect rect = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = QApplication::palette();
    painter->save();
    painter->fillRect(rect, selected ? palette.color(QPalette::Active, QPalette::Highlight)
                                     : palette.color(QPalette::Base));
    const int shift = rect.height() > 16 ? (rect.height() - 16) / 2 : 0;
    painter->drawPixmap(rect.left() + 4, rect.top() + shift,
                        drivePicture(box_->pictureOf(index.row())));
    painter->setPen(selected ? palette.color(QPalette::Active, QPalette::HighlightedText)
                             : palette.color(QPalette::Text));
    painter->drawText(rect.adjusted(24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data().toString());
    painter->restore();
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.rect = rect;
        focus.palette = palette;
        QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter);
    }
}

QSize DriveDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QFontMetrics metrics(option.font);
    // The 28 covers the text offset of 24 used in paint plus 4 spare; the height never drops below
    // the 16 the picture needs.
    return QSize(metrics.horizontalAdvance(index.data().toString()) + 28,
                 qMax(16, metrics.height() + 2));
}

} // namespace kiri::dialogs
