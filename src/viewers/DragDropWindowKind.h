#pragma once

#include "app/Settings.h"

namespace kiri::viewers {

// Where the two main windows differ in dragging out and in dropping: the
// drag threshold, the Shift press with nothing to extend, and when a
// single dropped archive's command states are set.
struct DragDropWindowKind {
    app::MainWindowKind window = app::MainWindowKind::ButtonPanel;

    bool IsMenu() const { return window == app::MainWindowKind::PullDownMenu; }
    // How far the pointer may move from the press in each direction before
    // a drag starts (inclusive): half an item height in the button window,
    // a whole one in the menu window.
    int DragThreshold(int itemHeight) const { return IsMenu() ? itemHeight : itemHeight / 2; }
    // Menu window: a Shift press with no marked anchor marks nothing.
    bool ShiftNeedsMarkedAnchor() const { return IsMenu(); }
    // Button window: a single dropped archive gets its command states after
    // the listing; the menu window sets them before it only.
    bool StatesAfterSingleListing() const { return !IsMenu(); }
};

} // namespace kiri::viewers
