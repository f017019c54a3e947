#pragma once

#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>
#include <cstdint>

namespace kiri::widgets {

// The colours of a main window's list: text, background and the colour of
// marked entries.
struct ListColours {
    QColor text = Qt::black;
    QColor background = Qt::white;
    QColor selection = QColor(0, 0, 128);

    // A colour as the settings keep it: 0x00BBGGRR, red in the lowest byte.
    static QColor fromSetting(std::uint32_t value);
};

// Paints the entry lines of the contents list: marked lines filled with the
// selection colour in the active window and only framed in it in an inactive
// one, the current line framed in red while the list has the focus.
class ContentsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ContentsDelegate(QObject* parent = nullptr);

    void setColours(const ListColours& colours) { colours_ = colours; }
    const ListColours& colours() const { return colours_; }
    void setWindowActive(bool active) { windowActive_ = active; }
    bool windowActive() const { return windowActive_; }
    // Width of the list's content, so the list scrolls sideways over the
    // longest line (0: the view's own width).
    void setExtent(int pixels) { extent_ = pixels; }
    int extent() const { return extent_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The frame every owner-drawn control of the windows uses for the focus.
    static void drawFrame(QPainter* painter, const QRect& rect, const QColor& colour);

private:
    ListColours colours_;
    bool windowActive_ = true;
    int extent_ = 0;
};

} // namespace kiri::widgets
