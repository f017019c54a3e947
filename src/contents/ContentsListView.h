#pragma once

#include <QListView>

namespace kiri::contents {

// The contents list's view: fixed-height lines in extended selection, drawn
// by ContentsDelegate; an empty list with the focus shows a red frame where
// its first line would be.
class ContentsListView : public QListView {
    Q_OBJECT
public:
    explicit ContentsListView(QWidget* parent = nullptr);

    // Lays the lines out again after their extent or font changed.
    void relayout() { scheduleDelayedItemsLayout(); }

    // A new set of lines starts at its first line and its left edge.
    void reset() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kiri::contents
