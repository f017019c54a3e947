// The button-panel window's layout formulas, worked by hand for bx = 8, by = 16.

#include "mainwnd/ButtonPanelLayout.h"

#include <gtest/gtest.h>

using kiri::mainwnd::ButtonPanelLayout;

TEST(ButtonPanelLayout, PlacesEveryControlByTheFormulas) {
    const auto layout = ButtonPanelLayout::compute(500, 300, 8, 16, false, 24);
    EXPECT_EQ(layout.buttonFrame, QRect(398, 6, 96, 288));
    EXPECT_EQ(layout.listFrame, QRect(6, 6, 388, 288));
    // The totals split the inner width in two halves with a 2-pixel gap.
    EXPECT_EQ(layout.markedTotals, QRect(14, 266, 184, 20));
    EXPECT_EQ(layout.archiveTotals, QRect(200, 266, 186, 20));
    EXPECT_EQ(layout.list, QRect(14, 14, 372, 250));
    // Button height (294 - 6 - 14 - 28) / 8 = 30, gaps of 4.
    for (int i = 0; i < ButtonPanelLayout::ButtonCount; ++i) {
        EXPECT_EQ(layout.buttons[size_t(i)], QRect(402, 16 + 34 * i, 88, 30)) << i;
    }
}

TEST(ButtonPanelLayout, PerDirectoryDisplayPutsTheBoxAboveTheList) {
    const auto layout = ButtonPanelLayout::compute(500, 300, 8, 16, true, 24);
    EXPECT_EQ(layout.directoryBox, QRect(14, 12, 372, 24 + 120));
    EXPECT_EQ(layout.list, QRect(14, 36, 372, 230));
}

TEST(ButtonPanelLayout, TallNarrowWindowKeepsOneColumnOfEqualButtons) {
    const auto layout = ButtonPanelLayout::compute(200, 900, 7, 15, false, 24);
    const int height = layout.buttons[0].height();
    EXPECT_EQ(height, (895 - 5 - 13 - 26) / 8);
    for (size_t i = 1; i < layout.buttons.size(); ++i) {
        EXPECT_EQ(layout.buttons[i].height(), height);
        EXPECT_EQ(layout.buttons[i].left(), layout.buttons[0].left());
        EXPECT_EQ(layout.buttons[i].top(), layout.buttons[i - 1].bottom() + 1 + 2 * 15 / 8);
    }
    // Too small for buttons: they vanish instead of growing huge.
    const auto tiny = ButtonPanelLayout::compute(60, 20, 8, 16, false, 24);
    EXPECT_EQ(tiny.buttons[0].height(), 0);
}
