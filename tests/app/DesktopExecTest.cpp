/*
 * Checks both directions of a desktop entry's Exec value. Writing takes two steps, Quote for the
 * path and then EscapeValue for the whole value; Split undoes both and drops field codes. It
 * therefore expects the value as it stands in the file, not one already unescaped.
 */
#include "app/DesktopExec.h"

#include <gtest/gtest.h>

namespace kiri::test {
namespace {

using app::DesktopExec;

// A path written as a desktop entry's Exec and read back is the same path,
// whatever characters it holds.
TEST(DesktopExecTest, APathSurvivesTheWayIntoExecAndBack) {
    const QString paths[] = {
        QStringLiteral("/usr/bin/plain"),
        QStringLiteral("/opt/my app/run"),
        QStringLiteral("/home/u/プログラム/編集"),
        QStringLiteral("/x/a\"quote"),
        QStringLiteral("/x/back\\slash"),
        QStringLiteral("/x/$HOME`id`"),
        QStringLiteral("/x/100%f"),
        QStringLiteral("/x/tab\there"),
    };
    for (const QString& path : paths) {
        // The field code is added outside the quotes and before the escape, so Split drops it. The
        // %f inside /x/100%f belongs to the path and must come back.
        const QString value = DesktopExec::EscapeValue(DesktopExec::Quote(path) + " %f");
        EXPECT_EQ(DesktopExec::Split(value), QStringList{path}) << value.toStdString();
    }
}

TEST(DesktopExecTest, OnlyPathsThatNeedItAreQuoted) {
    EXPECT_EQ(DesktopExec::Quote("/usr/bin/gedit"), "/usr/bin/gedit");
    EXPECT_EQ(DesktopExec::Quote("/opt/my app/run"), "\"/opt/my app/run\"");
    EXPECT_EQ(DesktopExec::Quote("/opt/日本/run"), "/opt/日本/run");
    EXPECT_EQ(DesktopExec::Quote("/opt/日本 語/run"), "\"/opt/日本 語/run\"");
    // A backslash is enough to need quotes. One becomes two here and four after EscapeValue.
    EXPECT_EQ(DesktopExec::Quote("/a\\b"), "\"/a\\\\b\"");
    // In the file the string escape doubles that backslash again.
    EXPECT_EQ(DesktopExec::EscapeValue(DesktopExec::Quote("/a\\b")), "\"/a\\\\\\\\b\"");
}

TEST(DesktopExecTest, ExecValuesAsDesktopsWriteThem) {
    // No result means an unclosed quote or no word left, as when %f stands alone.
    const std::pair<const char*, std::optional<QStringList>> cases[] = {
        {"gedit %U", QStringList{"gedit"}},
        {"\"/opt/my app/run\" --open %U --pct=100%% %i",
         QStringList{"/opt/my app/run", "--open", "--pct=100%"}},
        {"sh -c \"echo \\\\$1\" %f", QStringList{"sh", "-c", "echo $1"}},
        {"  viewer   --new-window  ", QStringList{"viewer", "--new-window"}},
        {"\"/unterminated %f", std::nullopt},
        {"", std::nullopt},
        {"%f", std::nullopt},
    };
    for (const auto& [value, words] : cases) {
        EXPECT_EQ(DesktopExec::Split(QString::fromUtf8(value)), words) << value;
    }
}

} // namespace
} // namespace kiri::test
