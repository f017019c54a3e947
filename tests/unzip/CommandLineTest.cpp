// Reading command lines, and kiri-unzip on a terminal.

#include "unzip/CommandLine.h"

#include "ZipBuilder.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "unzip/Command.h"
#include "unzip/Session.h"

#include <gtest/gtest.h>

using namespace kiri;
using namespace kiri::test;

namespace {

// Checks how a command line is split into tokens, which commands are turned down, and what the
// built kiri-unzip does as a process. Tokens are compared as one string, a switch written "-l "
// and any other word "[word] ", so a mismatch shows both the text and the kind. The process test
// makes its archive in a temporary directory and looks at exit statuses, both output streams and
// the extracted files.
std::string shown(const std::vector<unzip::Token>& tokens) {
    std::string text;
    for (const auto& token : tokens) {
        text += (token.isSwitch ? "-" : "[") + token.text + (token.isSwitch ? " " : "] ");
    }
    return text;
}

} // namespace

// Letters behind one dash become switches of their own, and a digit stays with the letter before
// it: "-x1m1" gives -x1 and -m1. Quoting makes a word of "-odd", a doubled quote inside quotes
// stands for one, and "" still yields an empty token.
TEST(CommandLine, TokensAsTheWindowWritesThem) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"-lv /a/b.zip ", "-l -v [/a/b.zip] "},
        {" -xv -o -j /a/b.zip  /tmp/w/DOCS/ DOCS/A.TXT",
         "-x -v -o -j [/a/b.zip] [/tmp/w/DOCS/] [DOCS/A.TXT] "},
        {"-xv \"/my docs/a b.zip\" out/ \"say \"\"hi\"\".txt\"",
         "-x -v [/my docs/a b.zip] [out/] [say \"hi\".txt] "},
        {"-x1m1 \"-odd\" -", "-x1 -m1 [-odd] [-] "},
        {"-1x --x a-b", "[-1x] [--x] [a-b] "},
        {"\"\"", "[] "},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(shown(unzip::tokenize(line)), expected) << line;
    }
}

TEST(CommandLine, MalformedCommandsCannotRun) {
    unzip::Session session;
    for (const char* line :
         {"", "-lv", "-q a.zip", "-l -x a.zip", "-xv -o -j a.zip", "-lv a.zip b"}) {
        unzip::CommandResult result = unzip::runCommand(session, line);
        EXPECT_EQ(result.status, 2) << line;
        EXPECT_FALSE(result.output.empty()) << line;
    }
}

TEST(Tool, ListsAndExtractsJapaneseWindowsArchivesWithExitStatuses) {
    unzip::Session session;
    TempDir dir;
    ZipEntry japanese;
    japanese.name =
        "\x83\x65\x83\x58\x83\x67\\\x93\xfa\x96\x7b.txt"; // テスト\日本.txt, code page 932
    // Host 0 is MS-DOS: the backslash in the name must come out as a slash, and the name as UTF-8.
    japanese.host = 0;
    japanese.externalAttributes = 0x20;
    japanese.data = "shift-jis names";
    ZipEntry plain;
    plain.name = "plain.txt";
    plain.data = "plain";
    writeFile(dir / "win.zip", buildZip({japanese, plain}));
    const std::string archive = (dir / "win.zip").string();
    const std::string tool = builtProgram("kiri-unzip").string();

    ProcessResult help = runProcess({tool, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("kiri-unzip x"), std::string::npos);
    ProcessResult version = runProcess({tool, "--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_NE(version.out.find(std::string(unzip::libraryVersion())), std::string::npos);

    ProcessResult list = runProcess({tool, "l", archive});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("テスト/日本.txt"), std::string::npos) << list.out;
    // The switch spelling must print exactly what the library returns for the same archive.
    ProcessResult verbose = runProcess({tool, "-lv", archive});
    ASSERT_EQ(verbose.exitCode, 0);
    EXPECT_EQ(verbose.out,
              unzip::listArchive(session, archive, unzip::ListingStyle::Verbose).output);

    ProcessResult all = runProcess({tool, "x", archive, (dir / "all").string() + "/"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(readFile(dir / "all/テスト/日本.txt"), "shift-jis names");
    ProcessResult again = runProcess({tool, "x", archive, (dir / "all").string() + "/"});
    EXPECT_EQ(again.exitCode, 0); // files in the way are skipped, as kiri-lha does
    EXPECT_NE(again.out.find("skipped: "), std::string::npos) << again.out;
    EXPECT_EQ(runProcess({tool, "x", "-o", archive, (dir / "all").string()}).exitCode, 0);

    // One name is found and one is not: the status is 1, yet the found member is written, without
    // its directory because of -j.
    ProcessResult named =
        runProcess({tool, "-xv", "-o", "-j", archive, (dir / "one").string() + "/",
                    "テスト/日本.txt", "missing.txt"});
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_NE(named.err.find("kiri-unzip: missing.txt: no such member"), std::string::npos)
        << named.err;
    EXPECT_EQ(readFile(dir / "one/日本.txt"), "shift-jis names");

    ProcessResult absent = runProcess({tool, "l", (dir / "absent.zip").string()});
    EXPECT_EQ(absent.exitCode, 2);
    // rfind from position 0 can match at the very start alone, so this tests for a prefix.
    EXPECT_EQ(absent.err.rfind("kiri-unzip: ", 0), 0u) << absent.err;
    EXPECT_NE(absent.err.find("absent.zip"), std::string::npos);
    EXPECT_EQ(runProcess({tool, "frobnicate"}).exitCode, 2);
}
