// The panel's caption: drawn in a smaller size of the font when it is too
// wide, measured at once or, while its window holds updates back, when it is
// next painted.

#include "widgets/Panel3D.h"

#include "support/QtTestEnvironment.h"

#include <QFont>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

int pixelSizeOf(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
}

TEST(Panel3D, AWideCaptionShrinksItsFontAtOnceOrWhenPainted) {
    QWidget window;
    QFont font = window.font();
    font.setPixelSize(16);
    window.setFont(font);
    kiri::widgets::Panel3D panel(&window);
    panel.setGeometry(0, 0, 120, 24);
    window.resize(200, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString wide = QStringLiteral("/a/rather/long/path/to/some/file/being/packed.txt");

    panel.setCaption(QStringLiteral("short"));
    EXPECT_EQ(pixelSizeOf(panel.font()), 16);
    panel.setCaption(wide);
    const int fitted = pixelSizeOf(panel.font());
    EXPECT_LT(fitted, 16);
    EXPECT_GE(fitted, 8);

    panel.setCaption(QStringLiteral("short"));
    EXPECT_EQ(pixelSizeOf(panel.font()), 16);
    window.setUpdatesEnabled(false);
    panel.setCaption(wide);
    EXPECT_EQ(pixelSizeOf(panel.font()), 16); // not measured while held back
    window.setUpdatesEnabled(true);
    panel.repaint();
    EXPECT_EQ(pixelSizeOf(panel.font()), fitted);
}

} // namespace
