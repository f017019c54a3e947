// The contents list's view over a model that is refilled.

#include "contents/ContentsListView.h"

#include "contents/ContentsListModel.h"
#include "contents/ListingParser.h"
#include "lha/command/ListingWriter.h"
#include "support/QtTestEnvironment.h"
#include "widgets/ContentsDelegate.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiri::contents;
using kiri::widgets::ContentsDelegate;
using kiri::widgets::ListColours;

namespace {

// The variable exists only to run the registration during static initialisation, ahead of the
// tests. googletest owns the environment from then on and deletes it, so nothing here may.
const auto* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

std::vector<ArchiveEntry> Listed(int count) {
    std::vector<kiri::lha::Member> members(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        members[std::size_t(i)].path = "dir/file" + std::to_string(i) + ".txt";
        members[std::size_t(i)].method = "-lh5-";
        members[std::size_t(i)].originalSize = 1000 + std::uint64_t(i);
    }
    auto result = ParseListing(kiri::lha::ListingWriter().write("x.lzh ", members),
                               kiri::app::ArchiveKind::Lzh, QStringLiteral("x.lzh "));
    EXPECT_TRUE(result.ok);
    // A member of a local is not moved on return by itself, so the explicit move spares copying
    // the vector.
    return std::move(result.listing.entries);
}

std::vector<const ArchiveEntry*> Pointers(const std::vector<ArchiveEntry>& entries) {
    std::vector<const ArchiveEntry*> pointers;
    // The loop must bind by reference: the pointers lead into the caller's vector and hold only
    // while it is neither destroyed nor reallocated.
    for (const auto& entry : entries) {
        pointers.push_back(&entry);
    }
    return pointers;
}

TEST(ContentsListView, ANewListingStartsAtItsFirstLine) {
    const auto first = Listed(300);
    const auto second = Listed(200);
    ContentsListModel model;
    ContentsListView view;
    view.setModel(&model);
    view.setItemDelegate(new ContentsDelegate(&view));
    // A small view makes 300 lines overflow it, which gives the scroll bar a range to move in.
    view.resize(120, 100);
    view.show();
    model.setEntries(Pointers(first));
    // Running the event loop lets pending layout finish, so that the maximum read next belongs to
    // the new lines.
    QTest::qWait(20);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
    ASSERT_GT(view.verticalScrollBar()->value(), 0);

    // The second listing is also taller than the view, so a position of 0 cannot come merely from
    // having nothing to scroll.
    model.setEntries(Pointers(second));
    QTest::qWait(20);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    EXPECT_EQ(view.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(view.indexAt(QPoint(1, 1)).row(), 0);
}

} // namespace
