// Font sizes as KIRI.INI stores them, into a Qt font and back: a negative
// size is the character height, a positive one the cell height, 0 the
// default.

#include "widgets/StoredFontSize.h"

#include "support/QtTestEnvironment.h"
#include "widgets/Resources.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

using kiri::widgets::StoredFontSize;

namespace {

const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

int cellHeight(QFont font, int pixels) {
    font.setPixelSize(pixels);
    return QFontMetrics(font).height();
}

TEST(StoredFontSize, ANegativeSizeIsTheCharacterHeight) {
    kiri::widgets::PrepareResources();
    const struct {
        int stored;
        int pixels;
    } cases[] = {{-20, 20}, {-12, 12}, {-1, 1}, {-30000, StoredFontSize::MaxPixels}};
    for (const auto& c : cases) {
        const QFont font = StoredFontSize::ListFont(QStringLiteral("Terminal"), c.stored);
        EXPECT_EQ(font.pixelSize(), c.pixels) << c.stored;
    }
}

TEST(StoredFontSize, APositiveSizeIsTheCellHeight) {
    kiri::widgets::PrepareResources();
    for (const int stored : {8, 12, 18, 24, 40}) {
        const QFont font = StoredFontSize::ListFont(QStringLiteral("Terminal"), stored);
        // The largest character whose cell fits the stored height.
        EXPECT_LE(QFontMetrics(font).height(), stored) << stored;
        EXPECT_GT(cellHeight(font, font.pixelSize() + 1), stored) << stored;
    }
    const QFont huge = StoredFontSize::ListFont(QStringLiteral("Terminal"), 30000);
    EXPECT_LE(huge.pixelSize(), StoredFontSize::MaxPixels);
    EXPECT_GT(huge.pixelSize(), StoredFontSize::MaxPixels / 2);
}

TEST(StoredFontSize, ZeroIsTheDefaultSize) {
    kiri::widgets::PrepareResources();
    // A list font at 0 is the file's default, a cell of 12.
    EXPECT_EQ(StoredFontSize::ListFont(QStringLiteral("Terminal"), 0).pixelSize(),
              StoredFontSize::ListFont(QStringLiteral("Terminal"), 12).pixelSize());
    // Any other font keeps its own size.
    QFont font(QStringLiteral("Terminal"));
    font.setPointSize(15);
    StoredFontSize::Apply(font, 0);
    EXPECT_EQ(font.pointSize(), 15);
    EXPECT_EQ(StoredFontSize::PixelSize(font, 0), 0);
}

TEST(StoredFontSize, AChosenFontIsStoredAsItsCharacterHeightAndComesBack) {
    kiri::widgets::PrepareResources();
    QFont pixels(QStringLiteral("Terminal"));
    pixels.setPixelSize(17);
    EXPECT_EQ(StoredFontSize::Of(pixels), -17);
    EXPECT_EQ(StoredFontSize::ListFont(pixels.family(), StoredFontSize::Of(pixels)).pixelSize(),
              17);
    // A font chooser reports points: the stored size is their height on screen.
    QFont points(QStringLiteral("Terminal"));
    points.setPointSize(14);
    const qint16 stored = StoredFontSize::Of(points);
    EXPECT_EQ(stored, -QFontInfo(points).pixelSize());
    EXPECT_LT(stored, 0);
}

} // namespace
