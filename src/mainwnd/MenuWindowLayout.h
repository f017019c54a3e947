#pragma once

#include <QRect>
#include <array>

namespace kiri::mainwnd {

// Where the menu window puts its controls for a client size (below the menu
// bar), in pixels, from the dialog font's base units (bx = average character
// width, by = line height; d = by/8). Every term such as 9*by/4 is truncated
// on its own.
struct MenuWindowLayout {
    // The tool buttons in template order: end, open, unpack, pack, delete,
    // view, mark all, sort, help.
    static constexpr int ToolCount = 9;
    // The pictures' size, which a template-placed button takes.
    static constexpr int PictureSize = 24;

    int toolBarHeight = 0;
    QRect toolBar;       // IDC_PANEL3D1
    QRect listFrame;     // IDC_PANEL3D4
    QRect markedTotals;  // IDC_FILESEL
    QRect archiveTotals; // IDC_FILESIZE
    QRect list;          // control 112
    QRect directoryBox;  // control 120, only placed while the per-directory display is on
    std::array<QRect, ToolCount> tools;

    // `systemFontHeight` decides the tool bar: below 16 pixels the buttons
    // are spread over a taller bar; `comboHeight` is the directory box's
    // current window height.
    static MenuWindowLayout compute(int cx, int cy, int bx, int by, int systemFontHeight,
                                    bool subDirectories, int comboHeight);
};

} // namespace kiri::mainwnd
