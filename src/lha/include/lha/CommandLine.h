#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kiri::lha {

// A command line that cannot be run as written (unknown command or switch,
// no archive, an open quote).
class CommandLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One word of a command line. `offset`/`length` give where it stood in the
// command text, quotes included, so that the listing can repeat it exactly.
struct CommandToken {
    std::string text;
    bool quoted = false;
    std::size_t offset = 0;
    std::size_t length = 0;
};

// Splits a command text at runs of blanks. A token in double quotes may hold
// blanks, and "" inside it stands for one quote.
std::vector<CommandToken> tokenizeCommand(std::string_view commandText);

// Quotes a word for a command text when the interpreter would otherwise read
// it differently: when it holds a blank or a quote, begins with "-" (it would
// be taken for a switch) or is empty. Every other word is returned unchanged,
// so commands for plain paths read as they are typed.
std::string quoteForCommand(std::string_view word);

enum class ConflictSwitch { None, Skip, OverwriteIfNewer, RenameNew };

struct CommandSwitches {
    bool wholePath = false;                         // -p
    std::optional<bool> keepPaths;                  // -x, -x1 (true) or -x0 (false)
    bool overwriteAlways = false;                   // -c1
    ConflictSwitch conflict = ConflictSwitch::None; // -m0, -m1, -m2
    bool recursive = false;                         // -r2 (-r0 turns it off)
    std::string method = "-lh5-";                   // -o5, -o6, -o7
    int headerLevel = 2;                            // -h0, -h1, -h2
};

// A parsed command: "e -c1 -m1 -p a.lzh  out/ SRC\MAIN.C".
struct CommandLine {
    char command = 0; // l v e x t a u d
    CommandSwitches switches;
    std::string archive;
    // The command text from the archive argument's first character up to and
    // including the blank after it, as the listing's first line repeats it.
    std::string archiveArgumentText;
    std::optional<std::string> targetDirectory; // e/x: a token ending in "/"
    std::vector<std::string> names;
};

// Parses a command text; throws CommandLineError saying what is wrong.
CommandLine parseCommandLine(std::string_view commandText);

} // namespace kiri::lha
