/*
 * Shows a centred caption in a sunken frame and shrinks its font until the text fits the width.
 * The fitting is repeated when the caption, the size or the font changes.
 */
#include "dialogs/Panel3D.h"

#include <QEvent>
#include <QFontMetrics>

namespace kiri::dialogs {

Panel3D::Panel3D(QWidget* parent) : QLabel(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
}

void Panel3D::setCaption(const QString& caption) {
    setText(caption);
    fitCaption();
}

void Panel3D::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fitCaption();
}

void Panel3D::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // setFont in fitCaption raises FontChange itself; the flag stops that from starting another
    // fitting.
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
    // pixelSize is -1 for a font set in points, so the font's height serves as the starting size.
    // The loop stops at 8 pixels even if the caption is still too wide.
    int size = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    while (size > 8 && QFontMetrics(font).horizontalAdvance(text()) > room) {
        font.setPixelSize(--size);
    }
    setFont(font);
    fitting_ = false;
}

} // namespace kiri::dialogs
