/*
 * Maps marks onto the view's own selection model, through column 0 of each row; nothing is cached
 * here. Changing marks leaves the current index alone, and moving the caret leaves the marks
 * alone. Apart from counting, the methods need a view that has a model.
 */
#include "viewers/ListMarks.h"

#include <QAbstractItemView>
#include <QScrollBar>
#include <algorithm>

namespace kiri::viewers {

int ListMarks::Count() const {
    return view_.model() ? view_.model()->rowCount() : 0;
}

bool ListMarks::IsMarked(int index) const {
    return view_.selectionModel()->isRowSelected(index);
}

bool ListMarks::AnyMarked() const {
    return view_.selectionModel()->hasSelection();
}

void ListMarks::ClearAll() {
    view_.selectionModel()->clearSelection();
}

void ListMarks::SetMarked(int index, bool marked) {
    view_.selectionModel()->select(view_.model()->index(index, 0),
                                   marked ? QItemSelectionModel::Select
                                          : QItemSelectionModel::Deselect);
}

// Adds to the marks already set. The ends are sorted because a selection range needs its top row
// first: 7 to 3 marks rows 3 to 7.
void ListMarks::MarkRange(int from, int to) {
    QScrollBar* bar = view_.verticalScrollBar();
    const int firstVisible = bar->value();
    const QItemSelection range(view_.model()->index(std::min(from, to), 0),
                               view_.model()->index(std::max(from, to), 0));
    view_.selectionModel()->select(range, QItemSelectionModel::Select);
    bar->setValue(firstVisible);
}

void ListMarks::SetCaret(int index) {
    view_.selectionModel()->setCurrentIndex(view_.model()->index(index, 0),
                                            QItemSelectionModel::NoUpdate);
}

} // namespace kiri::viewers
