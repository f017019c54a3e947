// How the contents list paints marked and focused lines, read back from the
// pixels of the real view.

#include "widgets/ContentsDelegate.h"

#include "contents/ContentsListModel.h"
#include "contents/ContentsListView.h"
#include "contents/ListingParser.h"
#include "lha/command/ListingWriter.h"
#include "support/QtTestEnvironment.h"

#include <QImage>
#include <QItemSelectionModel>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiri::contents;
using kiri::widgets::ContentsDelegate;
using kiri::widgets::ListColours;

namespace {

// Registered during static initialisation, before the tests start; googletest takes ownership of
// the environment and sets it up ahead of the first test.
const auto* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

// Shows three lines in a real, active view: row 0 is plain, row 1 is marked, and row 2 is current
// but not marked. Each test can then tell the two states apart by row.
class ContentsDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<kiri::lha::Member> members(3);
        const char* paths[] = {"a.txt", "b.txt", "c.txt"};
        for (int i = 0; i < 3; ++i) {
            members[size_t(i)].path = paths[i];
            members[size_t(i)].originalSize = 100;
            members[size_t(i)].method = "-lh5-";
        }
        auto result = ParseListing(kiri::lha::ListingWriter().write("x.lzh ", members),
                                   kiri::app::ArchiveKind::Lzh, QStringLiteral("x.lzh "));
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        // The model is given pointers to these entries, so they move into the fixture first and
        // the vector is not changed afterwards.
        entries = std::move(result.listing.entries);
        std::vector<const ArchiveEntry*> shown;
        for (const auto& entry : entries) {
            shown.push_back(&entry);
        }
        model.setEntries(shown);
        view.setModel(&model);
        // setModel installs a fresh selection model, so the fixture's own one has to be set after
        // it.
        view.setSelectionModel(&selection);
        view.setItemDelegate(delegate);
        delegate->setColours(colours);
        view.resize(300, 120);
        view.show();
        view.activateWindow();
        // The focus frame and the filled marks depend on an active window, and activation arrives
        // through the event loop.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        view.setFocus();
        selection.select(model.index(1), QItemSelectionModel::Select);
        // NoUpdate moves the current line without touching the marks, so row 1 stays the only
        // marked one.
        selection.setCurrentIndex(model.index(2), QItemSelectionModel::NoUpdate);
    }

    // Grabs the viewport and not the whole view, so the image shares its coordinates with
    // visualRect.
    QImage render() { return view.viewport()->grab().toImage(); }
    // A pixel in the empty right part of a line, away from its text and frame.
    QColor inside(const QImage& image, int row) const {
        const QRect rect = view.visualRect(model.index(row));
        return image.pixelColor(view.viewport()->width() - 10, rect.center().y());
    }
    // Same column as inside(), but on the topmost pixel row of the line, where its frame runs.
    QColor edge(const QImage& image, int row) const {
        const QRect rect = view.visualRect(model.index(row));
        return image.pixelColor(view.viewport()->width() - 10, rect.top());
    }

    std::vector<ArchiveEntry> entries;
    ContentsListModel model;
    QItemSelectionModel selection{&model};
    ContentsListView view;
    // The view is the parent and deletes the delegate, so the fixture does not.
    ContentsDelegate* delegate = new ContentsDelegate(&view);
    // Three distinct colours, none of them the red of the focus frame, so one pixel tells which
    // was painted.
    ListColours colours{QColor(0, 0, 255), QColor(255, 255, 224), QColor(0, 160, 0)};
};

TEST_F(ContentsDelegateTest, ActiveWindowFillsMarkedLines) {
    const QImage image = render();
    EXPECT_EQ(inside(image, 0), colours.background);
    EXPECT_EQ(inside(image, 1), colours.selection);
    // The current line of the focused list is framed in red.
    EXPECT_EQ(edge(image, 2), QColor(Qt::red));
    EXPECT_EQ(inside(image, 2), colours.background);
}

TEST_F(ContentsDelegateTest, InactiveWindowOnlyFramesMarkedLines) {
    // Tells the delegate directly; the real window stays active, so the change comes from this
    // flag alone.
    delegate->setWindowActive(false);
    const QImage image = render();
    EXPECT_EQ(inside(image, 1), colours.background);
    EXPECT_EQ(edge(image, 1), colours.selection);
}

TEST_F(ContentsDelegateTest, EmptyFocusedListShowsARedFrame) {
    model.clear();
    const QImage image = render();
    // With no line to carry the focus frame it runs around the viewport, so the middle of the top
    // pixel row is red.
    EXPECT_EQ(image.pixelColor(view.viewport()->width() / 2, 0), QColor(Qt::red));
}

} // namespace
