/*
 * Runs scripted pointer actions against DragSelection and compares the marks, the drag state and
 * the anchor afterwards. The marks live in a string behind the MarkSet interface, so a row of the
 * table can give them before and after as text. Each row plays its presses, releases and moves in
 * order on a new selection, which carries the anchor and any postponed choice from one action to
 * the next. No window or real mouse is involved.
 */
#include "viewers/DragSelection.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kiri::test {
namespace {

using viewers::DragDropWindowKind;
using viewers::DragSelection;

// Marks as a text: "X" marked, "." not.
class TextMarks : public viewers::MarkSet {
public:
    explicit TextMarks(std::string marks) : marks_(std::move(marks)) {}

    int Count() const override { return int(marks_.size()); }
    // at() throws for an index outside the string, and -1 turns into a huge one, so a selection
    // that touches marks beyond the last entry fails the test instead of reading stray memory.
    bool IsMarked(int index) const override { return marks_.at(std::size_t(index)) == 'X'; }
    bool AnyMarked() const override { return marks_.find('X') != std::string::npos; }
    void ClearAll() override { std::fill(marks_.begin(), marks_.end(), '.'); }
    void SetMarked(int index, bool marked) override {
        marks_.at(std::size_t(index)) = marked ? 'X' : '.';
    }
    // Both ends are included and may come in either order, as Shift can extend upwards: from 3 to
    // 1 marks 1, 2 and 3.
    void MarkRange(int from, int to) override {
        for (int i = std::min(from, to); i <= std::max(from, to); ++i) {
            SetMarked(i, true);
        }
    }
    void SetCaret(int index) override { caret = index; }

    const std::string& Text() const { return marks_; }
    int caret = -1;

private:
    std::string marks_;
};

// The kind of window decides how far the pointer must go before a drag starts, and what Shift does
// when there is no marked anchor.
constexpr DragDropWindowKind Button{app::MainWindowKind::ButtonPanel};
constexpr DragDropWindowKind Menu{app::MainWindowKind::PullDownMenu};
// Half of it is a whole number, which lets the rows test the exact limits: the button window drags
// beyond 8 pixels, the menu window beyond 16.
constexpr int ItemHeight = 16;

// One step of the pointer: a press or release on an entry with the keys
// held, or a move by (dx, dy) from the press.
struct Act {
    enum Kind { Press, Release, Move } kind;
    int index = 0;
    const char* keys = ""; // "c" Ctrl, "s" Shift
    int dx = 0;
    int dy = 0;
};

Act Down(int index, const char* keys = "") {
    return {Act::Press, index, keys};
}
Act Up(int index, const char* keys = "") {
    return {Act::Release, index, keys};
}
Act To(int dx, int dy) {
    return {Act::Move, 0, "", dx, dy};
}

TEST(DragSelectionTest, PressMoveAndReleaseFollowTheSelectionRules) {
    struct Case {
        const char* what;
        DragDropWindowKind kind;
        const char* before;
        std::vector<Act> acts;
        const char* after;
        bool dragging;
        // -1 while no click has set it. A postponed press leaves it alone, so it changes only when
        // the release applies the choice.
        int anchor;
    };
    // A press on a marked entry changes nothing yet, because it may begin a drag of the whole
    // group; the release then applies it. With XXX.. and a press on 1, a release gives .X... but a
    // move by 9 drags all three. Shift works from an anchor that stays put: click 0 and
    // Shift-click 2 mark XXX.., then Shift-click 1 leaves XX... at the release. The entries run
    // from 0 to 4, so the indices 5 and -1 both mean a place outside the list.
    const Case cases[] = {
        {"a click marks only the entry", Button, "X.X..", {Down(3), Up(3)}, "...X.", false, 3},
        {"a click on one of three marked, no move: only it stays",
         Button,
         "XXX..",
         {Down(1), Up(1)},
         ".X...",
         false,
         1},
        {"the same press moved out of the square drags all three",
         Button,
         "XXX..",
         {Down(1), To(0, 9)},
         "XXX..",
         true,
         -1},
        {"a move of exactly half an item height does not drag",
         Button,
         "XXX..",
         {Down(1), To(8, -8)},
         "XXX..",
         false,
         -1},
        {"a move of a whole item height does not drag in the menu window",
         Menu,
         "XXX..",
         {Down(1), To(-16, 16)},
         "XXX..",
         false,
         -1},
        {"one pixel more does", Menu, "XXX..", {Down(1), To(17, 0)}, "XXX..", true, -1},
        {"a press on an unmarked entry selects at once and may drag it",
         Button,
         "XX...",
         {Down(3), To(30, 0)},
         "...X.",
         true,
         3},
        {"Ctrl on a marked entry: kept at the press",
         Button,
         "XXX..",
         {Down(1, "c")},
         "XXX..",
         false,
         -1},
        {"and unmarked at the release",
         Button,
         "XXX..",
         {Down(1, "c"), Up(1, "c")},
         "X.X..",
         false,
         1},
        {"Ctrl on an unmarked entry adds it at the press",
         Button,
         "X....",
         {Down(2, "c")},
         "X.X..",
         false,
         2},
        {"Shift extends from the anchor downwards",
         Button,
         ".....",
         {Down(1), Up(1), Down(3, "s"), Up(3, "s")},
         ".XXX.",
         false,
         1},
        {"and upwards",
         Button,
         ".....",
         {Down(3), Up(3), Down(1, "s"), Up(1, "s")},
         ".XXX.",
         false,
         3},
        {"Shift on a marked entry narrows the range at the release",
         Button,
         ".....",
         {Down(0), Up(0), Down(2, "s"), Up(2, "s"), Down(1, "s")},
         "XXX..",
         false,
         0},
        {"",
         Button,
         ".....",
         {Down(0), Up(0), Down(2, "s"), Up(2, "s"), Down(1, "s"), Up(1, "s")},
         "XX...",
         false,
         0},
        {"Shift before any click is a plain click",
         Button,
         ".....",
         {Down(3, "s"), Up(3, "s")},
         "...X.",
         false,
         3},
        {"menu window: Shift with nothing marked marks nothing",
         Menu,
         ".....",
         {Down(3, "s"), Up(3, "s")},
         ".....",
         false,
         -1},
        {"menu window: Shift from an unmarked anchor marks nothing",
         Menu,
         ".....",
         {Down(1), Up(1), Down(1, "c"), Up(1, "c"), Down(3, "s")},
         ".....",
         false,
         1},
        {"menu window: Shift from a marked anchor extends",
         Menu,
         ".....",
         {Down(1), Up(1), Down(3, "s")},
         ".XXX.",
         false,
         1},
        {"a press below the last entry keeps the marks and may drag them",
         Button,
         ".X.X.",
         {Down(5), To(0, 40)},
         ".X.X.",
         true,
         -1},
        {"with nothing marked it drags nothing",
         Button,
         ".....",
         {Down(5), To(0, 40)},
         ".....",
         false,
         -1},
        {"a release below the last entry after a postponed press changes nothing",
         Button,
         "XX...",
         {Down(0), Up(-1)},
         "XX...",
         false,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextMarks marks(c.before);
        DragSelection selection(c.kind);
        // The same point serves every press: the index alone names the entry, and the position is
        // there just to measure the distance moved.
        const QPoint press(100, 200);
        for (const Act& act : c.acts) {
            const std::string keys = act.keys;
            const DragSelection::Keys held{keys.find('c') != std::string::npos,
                                           keys.find('s') != std::string::npos};
            switch (act.kind) {
            case Act::Press:
                selection.Press(act.index, press, held, marks);
                break;
            case Act::Release:
                selection.Release(act.index, held, marks);
                break;
            case Act::Move:
                // The return value is left aside here, since Dragging() is compared after the last
                // action.
                selection.Move(press + QPoint(act.dx, act.dy), ItemHeight, marks);
                break;
            }
        }
        EXPECT_EQ(marks.Text(), c.after);
        EXPECT_EQ(selection.Dragging(), c.dragging);
        EXPECT_EQ(selection.Anchor(), c.anchor);
    }
}

TEST(DragSelectionTest, ADragStartsOnceAndLeavesTheMarksWhenItEnds) {
    TextMarks marks("XX.");
    DragSelection selection(Button);
    selection.Press(0, {10, 10}, {}, marks);
    // 20 pixels down is more than 8, so the drag starts and this one move reports it. The next
    // move is farther off but returns false, which keeps a caller from starting a second drag.
    EXPECT_TRUE(selection.Move({10, 30}, ItemHeight, marks));
    EXPECT_FALSE(selection.Move({10, 60}, ItemHeight, marks));
    selection.DragEnded();
    EXPECT_FALSE(selection.Dragging());
    // The release that follows a drag applies no postponed selection.
    selection.Release(0, {}, marks);
    // Had the press on the marked entry 0 still been pending, the release would have left "X.."
    // instead.
    EXPECT_EQ(marks.Text(), "XX.");
}

} // namespace
} // namespace kiri::test
