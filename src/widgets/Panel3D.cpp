#include "widgets/Panel3D.h"

#include <QEvent>
#include <QFontMetrics>
#include <algorithm>

namespace kiri::widgets {

Panel3D::Panel3D(QWidget* parent) : QLabel(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
}

void Panel3D::setCaption(const QString& caption) {
    if (caption == text()) {
        return;
    }
    setText(caption);
    if (updatesEnabled()) {
        fitCaption();
    } else {
        fitPending_ = true;
    }
}

void Panel3D::paintEvent(QPaintEvent* event) {
    if (fitPending_) {
        fitPending_ = false;
        fitCaption();
    }
    QLabel::paintEvent(event);
}

void Panel3D::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fitCaption();
}

void Panel3D::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange && !fitting_) {
        fitCaption();
    }
}

void Panel3D::fitCaption() {
    if (text().isEmpty() || width() <= 0) {
        return;
    }
    fitting_ = true;
    // The window's font, made smaller while the caption is too wide.
    QFont font = parentWidget() ? parentWidget()->font() : this->font();
    const int room = contentsRect().width() - 4;
    const int fullSize = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    const int fullWidth = QFontMetrics(font).horizontalAdvance(text());
    if (fullWidth > room && fullSize > 8) {
        // Widths grow about in proportion to the size: start from there and
        // step down the little that remains (each size measured is a font
        // engine of its own, and progress windows change captions often).
        const auto fitsAt = [&](int size) {
            QFont sized = font;
            sized.setPixelSize(size);
            return QFontMetrics(sized).horizontalAdvance(text()) <= room;
        };
        int size = std::clamp(fullSize * std::max(room, 1) / fullWidth, 8, fullSize - 1);
        while (size < fullSize - 1 && fitsAt(size + 1)) {
            ++size;
        }
        while (size > 8 && !fitsAt(size)) {
            --size;
        }
        font.setPixelSize(size);
    }
    if (font != this->font()) {
        setFont(font);
    }
    fitting_ = false;
}

} // namespace kiri::widgets
