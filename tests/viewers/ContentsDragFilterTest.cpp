#include "viewers/ContentsDragFilter.h"

#include "support/QtTestEnvironment.h"

#include <QListView>
#include <QStringListModel>
#include <QTest>
#include <gtest/gtest.h>

namespace kiri::test {
namespace {

using viewers::ContentsDragFilter;
using viewers::DragDropWindowKind;
using viewers::DragOutFiles;

const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

// A list in extended selection, as the contents list is, with the filter.
class ContentsDragFilterTest : public ::testing::Test {
protected:
    ContentsDragFilterTest()
        : model(QStringList{"a", "b", "c", "d", "e"}), filter(list, DragDropWindowKind{}, [this] {
              ++drags;
              return [] { return DragOutFiles{}; };
          }) {
        list.setModel(&model);
        list.setSelectionMode(QAbstractItemView::ExtendedSelection);
        list.setUniformItemSizes(true);
        list.resize(200, 300);
        list.show();
    }
    QPoint Row(int row) { return list.visualRect(model.index(row)).center(); }
    void Click(int row, Qt::KeyboardModifiers keys = {}) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, keys, Row(row));
    }
    std::string Marks() const {
        std::string marks;
        for (int row = 0; row < model.rowCount(); ++row) {
            marks += list.selectionModel()->isRowSelected(row) ? 'X' : '.';
        }
        return marks;
    }

    QStringListModel model;
    QListView list;
    int drags = 0;
    ContentsDragFilter filter;
};

TEST_F(ContentsDragFilterTest, ClicksSelectByTheRulesAndTheKeyboardKeepsItsOwn) {
    // Shift before any click: a plain click, not "everything".
    Click(3, Qt::ShiftModifier);
    EXPECT_EQ(Marks(), "...X.");
    Click(1);
    Click(3, Qt::ShiftModifier);
    EXPECT_EQ(Marks(), ".XXX.");

    // A press on a marked entry keeps the group until the release.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, Row(2));
    EXPECT_EQ(Marks(), ".XXX.");
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, Row(2));
    EXPECT_EQ(Marks(), "..X..");
    EXPECT_EQ(list.currentIndex().row(), 2);

    Click(4, Qt::ControlModifier);
    EXPECT_EQ(Marks(), "..X.X");
    // Below the last entry: the marks stay.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(10, 290));
    EXPECT_EQ(Marks(), "..X.X");

    // The keyboard's selection is the view's own, from the clicked entry.
    Click(1);
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&list, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Marks(), ".XXX.");
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(Marks(), "....X");
    // Clicks never started a drag.
    EXPECT_EQ(drags, 0);
}

} // namespace
} // namespace kiri::test
