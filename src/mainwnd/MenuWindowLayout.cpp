#include "mainwnd/MenuWindowLayout.h"

namespace kiri::mainwnd {

namespace {

// A rectangle from its four edges, right and bottom exclusive as in the
// window system's rectangles.
QRect fromEdges(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

// The template's x of each tool button, in dialog units (all at y = 1).
constexpr std::array<int, MenuWindowLayout::ToolCount> TemplateX = {4,  16, 31, 43, 55,
                                                                    67, 79, 94, 106};

} // namespace

MenuWindowLayout MenuWindowLayout::compute(int cx, int cy, int bx, int by, int systemFontHeight,
                                           bool subDirectories, int comboHeight) {
    MenuWindowLayout layout;
    const int d = by / 8;
    const bool spread = systemFontHeight < 16;
    const int tb = spread ? 28 * d : 15 * d;
    layout.toolBarHeight = tb;

    for (int i = 0; i < ToolCount; ++i) {
        layout.tools[size_t(i)] =
            QRect(TemplateX[size_t(i)] * bx / 4, by / 8, PictureSize, PictureSize);
    }
    if (spread) {
        // The end button keeps its place; the others are spread out in groups.
        const int unit = bx / 4;
        const int width = 24 * unit;
        const int height = 24 * d;
        const int y = 2 * d;
        int x = 20 * bx / 4;
        for (int i = 1; i < ToolCount; ++i) {
            if (i == 2) {
                x += 22 * bx / 4; // unpack after open
            } else if (i == 7) {
                x += 32 * unit; // sort after mark all
            } else if (i > 2) {
                x += 24 * unit;
            }
            layout.tools[size_t(i)] = QRect(x, y, width, height);
        }
    }

    const int x0 = 6 * bx / 4;
    const int w = cx - 2 * x0;
    int listTop = 5 * by / 8 + tb;
    if (subDirectories) {
        layout.directoryBox = QRect(x0, 5 * by / 8 + tb, w, comboHeight + 60 * by / 8);
        listTop = 17 * by / 8 + tb;
    }
    layout.list = QRect(x0, listTop, w, cy - listTop - 9 * by / 4);

    layout.toolBar = fromEdges(0, 0, cx, tb);
    layout.listFrame = fromEdges(bx / 2, by / 4 + tb, cx - bx / 2, cy - 3 * by / 8);

    const int totalsTop = listTop + layout.list.height() + by / 4;
    const int totalsBottom = totalsTop + 5 * by / 4;
    const int split = w / 2 + x0 - 2;
    layout.markedTotals = fromEdges(x0, totalsTop, split, totalsBottom);
    layout.archiveTotals = fromEdges(split + 2, totalsTop, cx - x0, totalsBottom);
    return layout;
}

} // namespace kiri::mainwnd
