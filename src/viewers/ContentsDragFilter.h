#pragma once

#include "viewers/DragOutMimeData.h"
#include "viewers/DragSelection.h"
#include "viewers/ListMarks.h"

#include <QObject>
#include <functional>

class QAbstractItemView;
class QMouseEvent;

namespace kiri::viewers {

// The left button over the contents list: the click selection of
// DragSelection in place of the view's own (the keyboard's selection stays
// the view's), and the drag of the marked entries out of the window.
class ContentsDragFilter : public QObject {
    Q_OBJECT
public:
    // Makes, when a drag starts, what extracts the entries marked then; it
    // runs when a target asks, which may be after the drag has ended here.
    using ProducerForDrag = std::function<DragOutMimeData::Producer()>;

    ContentsDragFilter(QAbstractItemView& list, DragDropWindowKind kind,
                       ProducerForDrag producerForDrag);

    const DragSelection& Selection() const { return selection_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool press(QMouseEvent* event);
    bool move(QMouseEvent* event);
    bool release(QMouseEvent* event);
    int rowAt(QPoint viewportPoint) const;
    int itemHeight() const;
    void drag();

    QAbstractItemView& list_;
    ListMarks marks_;
    DragSelection selection_;
    ProducerForDrag producerForDrag_;
};

} // namespace kiri::viewers
