#pragma once

#include "widgets/ContentsDelegate.h"

class QComboBox;

namespace kiri::contents {

// Paints the directory box's items: the box's current directory in the text
// colour and the others in black, the highlighted one filled with the
// selection colour (only framed while the window is inactive), the others on
// white, and the focused one framed in red.
class DirectoryBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    DirectoryBoxDelegate(QComboBox* box, QObject* parent = nullptr);

    void setColours(const widgets::ListColours& colours) { colours_ = colours; }
    void setWindowActive(bool active) { windowActive_ = active; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QComboBox* box_;
    widgets::ListColours colours_;
    bool windowActive_ = true;
};

} // namespace kiri::contents
