/*
 * Compares the version compiled into the tests with the constant, the About dialog, the output of
 * the built program and the application properties.
 */
#include "app/Version.h"

#include "app/CAboutDlg.h"
#include "startup/CArchiverApp.h"
#include "support/Process.h"
#include "support/QtTestEnvironment.h"
#include "widgets/Panel3D.h"

#include <QApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <string>

namespace {

// Registered during static initialisation, before the tests run. GoogleTest owns the object, so
// nothing here may delete it.
const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

// The build's version (the project VERSION) is what every place shows.
TEST(Version, EveryPlaceShowsTheBuildVersion) {
    const QString version = QStringLiteral(KIRI_VERSION);
    // Two numbers and one dot: 1.20 passes, 1.2.3 does not.
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+$")).match(version).hasMatch())
        << KIRI_VERSION;
    EXPECT_STREQ(kiri::app::Version, KIRI_VERSION);

    const kiri::app::CAboutDlg about;
    const auto* panel = about.findChild<const kiri::widgets::Panel3D*>(QStringLiteral("IDC_VERNO"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->caption(), QStringLiteral("Ver ") + version);

    // A separate process, so this checks the program as built and not code linked into the test.
    const auto shown =
        kiri::test::runProcess({kiri::test::builtProgram("kiri").string(), "--version"});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out, std::string("kiri Ver ") + KIRI_VERSION + "\n");

    kiri::app::CArchiverApp::NameApplication();
    EXPECT_EQ(QApplication::applicationVersion(), version);
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("kiri"));
}

} // namespace
