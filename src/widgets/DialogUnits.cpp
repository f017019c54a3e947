/*
 * Turns dialog template coordinates into pixels and sets up controls with them: of() measures a
 * font, toPixels() scales a rectangle by the result, and placeAt() applies it to a widget.
 */
#include "widgets/DialogUnits.h"

#include <QFontMetrics>
#include <QWidget>

namespace kiri::widgets {

DialogUnits DialogUnits::of(const QFont& font) {
    const QFontMetrics metrics(font);
    // At least 1 each, so that a font reporting zero metrics can't collapse every rectangle to
    // nothing.
    return DialogUnits{qMax(1, metrics.averageCharWidth()), qMax(1, metrics.height())};
}

QRect DialogUnits::toPixels(int left, int top, int width, int height) const {
    return QRect(x(left), y(top), x(width), y(height));
}

QFont dialogFont() {
    QFont font(QStringLiteral("FixedSys"));
    font.setPixelSize(14);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

void placeAt(QWidget* widget, const DialogUnits& units, int x, int y, int width, int height) {
    widget->setGeometry(units.toPixels(x, y, width, height));
}

void nameControl(QWidget* widget, const char* name, int id) {
    widget->setObjectName(QString::fromLatin1(name));
    if (id != NoControlId) {
        widget->setProperty("controlId", id);
    }
}

} // namespace kiri::widgets
