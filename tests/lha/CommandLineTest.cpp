/*
 * Feeds whole command strings to parseCommandLine and compares the fields of the result, then
 * checks quoteForCommand against that same parser. A parameter table covers how letters and digits
 * inside a switch group combine; the plain tests cover method and header level, refused commands,
 * and the split into archive, target directory and names. The tests share no state, since each one
 * parses its own literals.
 */
#include "lha/CommandLine.h"

#include <gtest/gtest.h>

using namespace kiri::lha;

namespace {

struct SwitchCase {
    const char* command;
    bool wholePath;
    // Three states: -x and -x1 give true, -x0 gives false, and a command with no x item leaves it
    // unset, as the "-m2 -p" and "l" rows expect.
    std::optional<bool> keepPaths;
    bool overwriteAlways;
    ConflictSwitch conflict;
    bool recursive;
};

class SwitchTable : public testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTable, CombinedGroupsSplitIntoItems) {
    const SwitchCase& c = GetParam();
    const CommandLine line = parseCommandLine(c.command);
    EXPECT_EQ(line.switches.wholePath, c.wholePath);
    EXPECT_EQ(line.switches.keepPaths, c.keepPaths);
    EXPECT_EQ(line.switches.overwriteAlways, c.overwriteAlways);
    EXPECT_EQ(line.switches.conflict, c.conflict);
    EXPECT_EQ(line.switches.recursive, c.recursive);
    // Each row names the same archive, so a switch group that swallowed or shifted a token would
    // show up here.
    EXPECT_EQ(line.archive, "a.lzh");
}

// A digit belongs to the letter before it, and the next letter starts a new item. So "-x1m1" is x1
// and m1, giving kept paths and OverwriteIfNewer, while "-r2x" is r2 and x, giving recursion and
// kept paths.
INSTANTIATE_TEST_SUITE_P(
    Commands, SwitchTable,
    testing::Values(
        SwitchCase{"e -c1 -m1 -p -x1 a.lzh out/ X", true, true, true,
                   ConflictSwitch::OverwriteIfNewer, false},
        SwitchCase{"e -m0 -x1 -p a.lzh out/ X", true, true, false, ConflictSwitch::Skip, false},
        SwitchCase{"e -p -x1m1 a.lzh out/ X", true, true, false, ConflictSwitch::OverwriteIfNewer,
                   false},
        SwitchCase{"e -p -x1m2 a.lzh out/ X", true, true, false, ConflictSwitch::RenameNew, false},
        SwitchCase{"e -m2 -p a.lzh out/ X", true, std::nullopt, false, ConflictSwitch::RenameNew,
                   false},
        SwitchCase{"u -r2x a.lzh", false, true, false, ConflictSwitch::None, true},
        SwitchCase{"u -r2x1 a.lzh", false, true, false, ConflictSwitch::None, true},
        SwitchCase{"u -r0x a.lzh", false, true, false, ConflictSwitch::None, false},
        SwitchCase{"u -r0x1 a.lzh", false, true, false, ConflictSwitch::None, false},
        SwitchCase{"x -x0 a.lzh", false, false, false, ConflictSwitch::None, false},
        SwitchCase{"l a.lzh", false, std::nullopt, false, ConflictSwitch::None, false}));

TEST(CommandLine, MethodAndHeaderLevelSwitches) {
    EXPECT_EQ(parseCommandLine("a a.lzh f").switches.method, "-lh5-");
    EXPECT_EQ(parseCommandLine("a -o6 a.lzh f").switches.method, "-lh6-");
    // One token sets two things: o7 picks the method, and h0, read from the same group, picks the
    // level checked on the next line.
    EXPECT_EQ(parseCommandLine("a -o7h0 a.lzh f").switches.method, "-lh7-");
    EXPECT_EQ(parseCommandLine("a -o7h0 a.lzh f").switches.headerLevel, 0);
    EXPECT_EQ(parseCommandLine("a -h1 a.lzh f").switches.headerLevel, 1);
    // With no switch given, the defaults are -lh5- and level 2.
    EXPECT_EQ(parseCommandLine("a a.lzh f").switches.headerLevel, 2);
}

TEST(CommandLine, BadCommandsAreRefusedWithTheReason) {
    // Each string has one fault: no command, an unknown letter, no archive, an unknown switch, a
    // value out of range, a bare dash, a digit with no letter, an unclosed quote, or a quoted
    // command letter.
    const char* bad[] = {"",           "   ",         "q a.lzh",     "l",           "e -p",
                         "e -z a.lzh", "e -m7 a.lzh", "a -o4 a.lzh", "a -h3 a.lzh", "e - a.lzh",
                         "e -1 a.lzh", "l \"a.lzh",   "\"l\" a.lzh"};
    for (const char* command : bad) {
        EXPECT_THROW(parseCommandLine(command), CommandLineError) << command;
    }
}

TEST(CommandLine, BlanksQuotesTargetAndNames) {
    // Runs of blanks separate tokens: the application joins "archive " and " name".
    const CommandLine extract =
        parseCommandLine("e -p -m1 /w/doc.lzh  /tmp/lh_tmp0/SRC/ SRC\\MAIN.C");
    EXPECT_EQ(extract.command, 'e');
    EXPECT_EQ(extract.archive, "/w/doc.lzh");
    // Two blanks follow the archive in the command, but this text keeps exactly one.
    EXPECT_EQ(extract.archiveArgumentText, "/w/doc.lzh ");
    EXPECT_EQ(extract.targetDirectory, "/tmp/lh_tmp0/SRC/");
    EXPECT_EQ(extract.names, std::vector<std::string>{"SRC\\MAIN.C"});

    const CommandLine del = parseCommandLine("d -p /x.lzh   A.TXT SRC\\B.C");
    EXPECT_EQ(del.names, (std::vector<std::string>{"A.TXT", "SRC\\B.C"}));
    EXPECT_FALSE(del.targetDirectory); // only e and x take a target

    // Inside a quoted token a doubled quote stands for one quote character. Quoting also makes
    // "-dash" a name where the bare word would be read as a switch.
    const CommandLine quoted =
        parseCommandLine("a \"my docs/a \"\"b\"\".lzh\"  \"-dash\" \"two words.txt\"");
    EXPECT_EQ(quoted.archive, "my docs/a \"b\".lzh");
    // Unlike the archive field, this text keeps the outer quotes and the doubled inner ones as
    // they were typed.
    EXPECT_EQ(quoted.archiveArgumentText, "\"my docs/a \"\"b\"\".lzh\" ");
    EXPECT_EQ(quoted.names, (std::vector<std::string>{"-dash", "two words.txt"}));

    // The archive as the last token: the listing still gets "archive + blank".
    EXPECT_EQ(parseCommandLine("l -x a.lzh").archiveArgumentText, "a.lzh ");
    EXPECT_EQ(parseCommandLine("l -x a.lzh   ").archiveArgumentText, "a.lzh ");
    // Only blanks separate: a tab stays in the name.
    EXPECT_EQ(parseCommandLine("a a.lzh tab\there.txt").names,
              std::vector<std::string>{"tab\there.txt"});
    // A token right after the archive that does not end in "/" is a name.
    const CommandLine noTarget = parseCommandLine("e a.lzh out");
    EXPECT_FALSE(noTarget.targetDirectory);
    EXPECT_EQ(noTarget.names, std::vector<std::string>{"out"});
}

TEST(CommandLine, QuoteForCommandRoundTrips) {
    const std::string words[] = {"plain.txt", "two words",     "say \"hi\"", "-dash",
                                 "",          "日本語 名.txt", "a\"",        "x-y"};
    for (const std::string& word : words) {
        // The word after the quoted one shows where the quoting ends: if the empty word vanished
        // or a quote stayed open, there would not be two names.
        const std::string command = "a a.lzh " + quoteForCommand(word) + " tail";
        const CommandLine line = parseCommandLine(command);
        ASSERT_EQ(line.names.size(), 2u) << command;
        EXPECT_EQ(line.names[0], word) << command;
    }
    // A slash or dot needs no quotes; a leading dash or a blank does.
    EXPECT_EQ(quoteForCommand("plain/path.c"), "plain/path.c");
    EXPECT_EQ(quoteForCommand("-x"), "\"-x\"");
    EXPECT_EQ(quoteForCommand("a b"), "\"a b\"");
}

} // namespace
