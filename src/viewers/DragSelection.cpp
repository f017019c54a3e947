/*
 * Turns presses, moves and releases into changes of a MarkSet and decides when a drag starts.
 * Press arms the drag, Move uses that up when it sets dragging_, and Release or DragEnded clears
 * both. A press on a marked entry leaves the marks alone and lets Release apply the click, unless
 * a drag has begun. anchor_ holds the entry of the last plain or Ctrl click, from which Shift
 * ranges start, and outlives these resets.
 */
#include "viewers/DragSelection.h"

#include <cstdlib>

namespace kiri::viewers {

void DragSelection::Press(int index, QPoint point, Keys keys, MarkSet& marks) {
    pressPoint_ = point;
    dragging_ = false;
    armed_ = true;
    pressedOnMarked_ = false;
    // A press below the last entry keeps the marks and stays armed, so a move from there can still
    // drag them.
    if (index < 0 || index >= marks.Count()) {
        return;
    }
    if (marks.IsMarked(index)) {
        pressedOnMarked_ = true;
        return;
    }
    if (keys.ctrl) {
        ctrlClick(index, marks);
        return;
    }
    if (keys.shift) {
        const bool extendable = anchor_ >= 0 && marks.AnyMarked() && marks.IsMarked(anchor_);
        if (kind_.ShiftNeedsMarkedAnchor() && !extendable) {
            marks.ClearAll();
            marks.SetCaret(index);
            armed_ = false;
            return;
        }
        if (shiftClick(index, marks)) {
            return;
        }
    }
    plainClick(index, marks);
}

bool DragSelection::Move(QPoint point, int itemHeight, const MarkSet& marks) {
    if (!armed_ || !marks.AnyMarked()) {
        return false;
    }
    const int threshold = kind_.DragThreshold(itemHeight);
    // For an item height of 20 the button window's threshold is 10: moving 10 both ways starts
    // nothing, 11 in either direction does.
    if (std::abs(point.x() - pressPoint_.x()) <= threshold &&
        std::abs(point.y() - pressPoint_.y()) <= threshold) {
        return false;
    }
    armed_ = false;
    dragging_ = true;
    return true;
}

void DragSelection::Release(int index, Keys keys, MarkSet& marks) {
    // Worked out before the flags it depends on are reset below.
    const bool postponed = pressedOnMarked_ && !dragging_;
    armed_ = false;
    pressedOnMarked_ = false;
    dragging_ = false;
    if (!postponed || index < 0 || index >= marks.Count()) {
        return;
    }
    if (keys.shift && shiftClick(index, marks)) {
        return;
    }
    if (keys.ctrl) {
        ctrlClick(index, marks);
        return;
    }
    plainClick(index, marks);
}

void DragSelection::DragEnded() {
    armed_ = false;
    pressedOnMarked_ = false;
    dragging_ = false;
}

void DragSelection::plainClick(int index, MarkSet& marks) {
    marks.ClearAll();
    marks.SetMarked(index, true);
    marks.SetCaret(index);
    anchor_ = index;
}

void DragSelection::ctrlClick(int index, MarkSet& marks) {
    marks.SetMarked(index, !marks.IsMarked(index));
    marks.SetCaret(index);
    anchor_ = index;
}

bool DragSelection::shiftClick(int index, MarkSet& marks) {
    // The anchor may lie beyond a list that has since been refilled shorter.
    if (anchor_ < 0 || anchor_ >= marks.Count()) {
        return false;
    }
    // anchor_ is left as it is, so that a further Shift click starts its range from the same
    // entry.
    marks.ClearAll();
    marks.MarkRange(anchor_, index);
    marks.SetCaret(index);
    return true;
}

} // namespace kiri::viewers
