#pragma once

#include <QListWidget>
#include <QStyledItemDelegate>

namespace kiri::dialogs {

// The directory list of the file and directory dialogs: the root, the
// components of the current directory and its subdirectories, each with a
// folder picture indented by its depth (open folders down to the current
// directory, closed ones below it).
class CDirListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CDirListBox(QWidget* parent = nullptr);

    // Index of the current directory's item: the number of its components.
    void setCurrentDirDepth(int depth);
    int currentDirDepth() const { return depth_; }

    // The picture (139 closed, 140 open, 141 current open) and indent level of item `row`.
    int pictureOf(int row) const;
    int levelOf(int row) const;
    // The item height: the font's text height plus 2, at least 16.
    int itemHeight() const;

protected:
    // Gaining the focus other than by a click selects the current
    // directory's item; losing it clears the selection and scrolls back to
    // the top.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int depth_ = 0;
};

// Draws the items of a CDirListBox.
class DirListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DirListDelegate(CDirListBox* box);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CDirListBox* box_;
};

} // namespace kiri::dialogs
