#include "mainwnd/ButtonPanelLayout.h"

namespace kiri::mainwnd {

namespace {

// A rectangle from its four edges, right and bottom exclusive as in the
// window system's rectangles.
QRect fromEdges(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

ButtonPanelLayout ButtonPanelLayout::compute(int cx, int cy, int bx, int by, bool subDirectories,
                                             int comboHeight) {
    ButtonPanelLayout layout;
    const int l1 = cx - 51 * bx / 4;
    const int frameRight = l1 + 48 * bx / 4;
    const int t = 3 * by / 8;
    const int b = cy - 3 * by / 8;
    layout.buttonFrame = fromEdges(l1, t, frameRight, b);

    const int l2 = 3 * bx / 4;
    const int r2 = l1 - 2 * bx / 4;
    layout.listFrame = fromEdges(l2, t, r2, b);

    const int il = l2 + bx;
    const int ir = r2 - bx;
    const int it = t + 4 * by / 8;

    const int totalsTop = b - 14 * by / 8;
    const int totalsBottom = b - 4 * by / 8;
    const int middle = il + (ir - il) / 2;
    layout.markedTotals = fromEdges(il, totalsTop, middle - 2, totalsBottom);
    layout.archiveTotals = fromEdges(middle, totalsTop, ir, totalsBottom);

    if (subDirectories) {
        const int x = 7 * bx / 4;
        const int width = cx - 7 * bx / 4 - 57 * bx / 4;
        layout.directoryBox = QRect(x, 6 * by / 8, width, comboHeight + 60 * by / 8);
        layout.list = QRect(x, 18 * by / 8, width, cy - 18 * by / 8 - 17 * by / 8);
    } else {
        layout.list = QRect(il, it, ir - il, totalsTop - by / 8 - it);
    }

    // The button height is what the space left over eight gives; a window too
    // small for any leaves the buttons out instead of giving a huge height.
    const int span = b - t - 7 * by / 8 - 14 * by / 8;
    const int height = span > 0 ? span / ButtonCount : 0;
    const int left = l1 + 2 * bx / 4;
    const int right = frameRight - 2 * bx / 4;
    int top = t + 5 * by / 8;
    for (QRect& button : layout.buttons) {
        button = fromEdges(left, top, right, top + height);
        top += height + 2 * by / 8;
    }
    return layout;
}

} // namespace kiri::mainwnd
