#pragma once

#include "viewers/MarkSet.h"

class QAbstractItemView;

namespace kiri::viewers {

// The marks of a list view: its selection model's selected rows.
class ListMarks : public MarkSet {
public:
    explicit ListMarks(QAbstractItemView& view) : view_(view) {}

    int Count() const override;
    bool IsMarked(int index) const override;
    bool AnyMarked() const override;
    void ClearAll() override;
    void SetMarked(int index, bool marked) override;
    void MarkRange(int from, int to) override;
    void SetCaret(int index) override;

private:
    QAbstractItemView& view_;
};

} // namespace kiri::viewers
