/*
 * Runs real programs through the starter, checking that arguments and working directory reach the
 * program unchanged and that a failed start is reported as false.
 */
#include "viewers/DetachedProgramStarter.h"

#include "support/Files.h"
#include "support/QtTestEnvironment.h"
#include "support/TempDir.h"

#include <QTest>
#include <gtest/gtest.h>

namespace kiri::test {
namespace {

namespace fs = std::filesystem;

const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

TEST(DetachedProgramStarter, StartsAnArgumentListInItsWorkingDirectory) {
    TempDir temp;
    fs::create_directories(temp / "work");
    // With "-c", the word after the script becomes $0, so "a b; c" arrives as $1.
    viewers::DetachedProgramStarter starter;
    // The argument with a blank and a ";" reaches the program as one word:
    // no shell reads it.
    ASSERT_TRUE(starter.Start(QStringLiteral("/bin/sh"),
                              {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$1\" > out"),
                               QStringLiteral("sh"), QStringLiteral("a b; c")},
                              QString::fromStdString((temp / "work").string())));
    // The program runs on after Start returns, so the result is polled. The file can exist before
    // its content does, hence both conditions.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return fs::exists(temp / "work/out") && readFile(temp / "work/out") == "a b; c"; }));
}

TEST(DetachedProgramStarter, AProgramThatCannotStartIsAFailure) {
    viewers::DetachedProgramStarter starter;
    EXPECT_FALSE(starter.Start(QStringLiteral("/no/such/program"), {}, {}));
    EXPECT_FALSE(starter.Start({}, {}, {}));
}

} // namespace
} // namespace kiri::test
