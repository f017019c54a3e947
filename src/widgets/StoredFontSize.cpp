/*
 * Translates between stored font heights and Qt pixel sizes. PixelSize() holds the mapping,
 * Apply() and ListFont() build on it, and Of() goes the other way, yielding the negative form. A
 * positive height needs a search, because only measuring tells how high a cell a size gives.
 */
#include "widgets/StoredFontSize.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>

namespace kiri::widgets {
namespace {

int cellHeightAt(QFont font, int pixels) {
    font.setPixelSize(pixels);
    return QFontMetrics(font).height();
}

// The largest character height whose cell is at most `cell` pixels high; 1
// when even that one is higher.
int pixelsForCell(const QFont& font, int cell) {
    const int guess = cellHeightAt(font, cell);
    // Scales by the measured ratio to start near the answer: if size 12 measures 14 high, a cell
    // of 12 starts at 12 * 12 / 14 = 10. The loops below then step to the exact size.
    int pixels = guess > 0 ? std::clamp(cell * cell / guess, 1, StoredFontSize::MaxPixels) : cell;
    while (pixels > 1 && cellHeightAt(font, pixels) > cell) {
        --pixels;
    }
    while (pixels < StoredFontSize::MaxPixels && cellHeightAt(font, pixels + 1) <= cell) {
        ++pixels;
    }
    return pixels;
}

} // namespace

int StoredFontSize::PixelSize(const QFont& font, int stored) {
    if (stored == 0) {
        return 0;
    }
    if (stored < 0) {
        return std::min(-stored, MaxPixels);
    }
    return pixelsForCell(font, std::min(stored, MaxPixels));
}

void StoredFontSize::Apply(QFont& font, int stored) {
    if (const int pixels = PixelSize(font, stored); pixels > 0) {
        font.setPixelSize(pixels);
    }
}

QFont StoredFontSize::ListFont(const QString& family, int stored) {
    QFont font(family);
    font.setStyleHint(QFont::TypeWriter);
    font.setWeight(QFont::Normal);
    Apply(font, stored == 0 ? ListDefault : stored);
    return font;
}

qint16 StoredFontSize::Of(const QFont& font) {
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // At least 1, because a stored 0 would ask for the default size.
    return qint16(-std::clamp(pixels, 1, int(MaxPixels)));
}

} // namespace kiri::widgets
