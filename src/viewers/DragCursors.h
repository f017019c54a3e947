#pragma once

#include <QPixmap>

namespace kiri::viewers {

// The three pictures of a drag out: one entry (300), several entries (302),
// no drop possible here (100).
class DragCursors {
public:
    static QPixmap OneEntry();
    static QPixmap SeveralEntries();
    static QPixmap NoDrop();
};

} // namespace kiri::viewers
