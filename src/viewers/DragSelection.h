#pragma once

#include "viewers/DragDropWindowKind.h"
#include "viewers/MarkSet.h"

#include <QPoint>

namespace kiri::viewers {

// The click selection of the contents list and the start of a drag out:
// a press on an unmarked entry selects at once (plain, Ctrl, Shift); a
// press on a marked entry postpones the selection to the release, so that
// a group of marked entries can be dragged; a move out of the threshold
// square with entries marked starts the drag.
class DragSelection {
public:
    struct Keys {
        bool ctrl = false;
        bool shift = false;
    };

    explicit DragSelection(DragDropWindowKind kind) : kind_(kind) {}

    // A left press at `point` on entry `index` (outside 0..Count-1: below
    // the last entry).
    void Press(int index, QPoint point, Keys keys, MarkSet& marks);
    // A move while the button is held; true when the drag starts now.
    bool Move(QPoint point, int itemHeight, const MarkSet& marks);
    // The left button released on entry `index` without a drag.
    void Release(int index, Keys keys, MarkSet& marks);
    // The drag has ended, dropped or not: the marks stay.
    void DragEnded();

    bool Armed() const { return armed_; }
    bool Dragging() const { return dragging_; }
    bool PressedOnMarked() const { return pressedOnMarked_; }
    int Anchor() const { return anchor_; }

private:
    void plainClick(int index, MarkSet& marks);
    void ctrlClick(int index, MarkSet& marks);
    // False when there is no anchor: the click is then a plain one.
    bool shiftClick(int index, MarkSet& marks);

    DragDropWindowKind kind_;
    bool armed_ = false;
    bool pressedOnMarked_ = false;
    bool dragging_ = false;
    QPoint pressPoint_;
    int anchor_ = -1;
};

} // namespace kiri::viewers
