#pragma once

#include <QRect>
#include <array>

namespace kiri::mainwnd {

// Where the button-panel window puts its controls for a client size, in
// pixels, from the dialog font's base units (bx = average character width,
// by = line height). Every term such as 3*by/8 is truncated on its own, as
// dialog-unit conversions of a template are.
struct ButtonPanelLayout {
    static constexpr int ButtonCount = 8;

    QRect buttonFrame;   // IDC_PANEL3D1
    QRect listFrame;     // IDC_PANEL3D4
    QRect markedTotals;  // IDC_FILESELECT
    QRect archiveTotals; // IDC_FILESIZE
    QRect list;          // control 112
    QRect directoryBox;  // control 120, only placed while the per-directory display is on
    std::array<QRect, ButtonCount> buttons; // from the top: open ... exit

    // `comboHeight` is the directory box's current window height.
    static ButtonPanelLayout compute(int cx, int cy, int bx, int by, bool subDirectories,
                                     int comboHeight);
};

} // namespace kiri::mainwnd
