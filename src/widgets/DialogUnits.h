#pragma once

#include <QFont>
#include <QRect>

class QWidget;

namespace kiri::widgets {

// The dialog base units of a font: bx the average character width, by the
// line height. Template rectangles in dialog units become pixels as x*bx/4
// and y*by/8, each term truncated.
struct DialogUnits {
    int bx = 8;
    int by = 16;

    static DialogUnits of(const QFont& font);
    QRect toPixels(int x, int y, int width, int height) const;
    int x(int units) const { return units * bx / 4; }
    int y(int units) const { return units * by / 8; }
};

// The font of the dialogs and main windows: "FixedSys", which the font
// substitutions of the application turn into a Japanese monospace face.
QFont dialogFont();

// Places `widget` at a template rectangle given in dialog units.
void placeAt(QWidget* widget, const DialogUnits& units, int x, int y, int width, int height);

// A control without a template number (IDC_STATIC).
inline constexpr int NoControlId = -1;

// Gives a control its template name and number (the controlId property, left
// unset for NoControlId), so tests and the window's own code find it by name.
void nameControl(QWidget* widget, const char* name, int id);

} // namespace kiri::widgets
