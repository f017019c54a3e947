#pragma once

namespace kiri::viewers {

// The marks of the contents list as the click selection changes them.
class MarkSet {
public:
    virtual ~MarkSet() = default;

    virtual int Count() const = 0;
    virtual bool IsMarked(int index) const = 0;
    virtual bool AnyMarked() const = 0;
    virtual void ClearAll() = 0;
    virtual void SetMarked(int index, bool marked) = 0;
    // Marks every entry from `from` to `to` inclusive, in either order,
    // keeping the first visible line where it is.
    virtual void MarkRange(int from, int to) = 0;
    // The keyboard's current entry.
    virtual void SetCaret(int index) = 0;
};

} // namespace kiri::viewers
