/*
 * Turns the text of a command into a CommandLine, and quotes single words for use in such a text.
 * tokenizeCommand() cuts the text into words, noting for each whether it was quoted and where it
 * stood. parseCommandLine() then takes the words strictly in order: command letter, switches,
 * archive, a target directory for e and x, and member names. Text that does not fit is refused
 * with a CommandLineError. quoteForCommand() is the counterpart of the tokenizer: what it returns
 * is read back as the same word.
 */
#include "lha/CommandLine.h"

#include <cctype>

namespace kiri::lha {

namespace {

// Only the blank separates words: a tab or line feed in a path that the
// application did not quote stays part of it.
bool isBlank(char c) {
    return c == ' ';
}

std::string_view commandLetters() {
    return "lvextaud";
}

// Applies one switch item ("x1", "m2", "p") to `switches`.
void applySwitchItem(char letter, const std::string& digits, CommandSwitches& switches) {
    const auto fail = [&] {
        throw CommandLineError("unknown switch -" + std::string(1, letter) + digits);
    };
    const auto lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    switch (lower) {
    case 'p':
        if (!digits.empty() && digits != "1" && digits != "0") {
            fail();
        }
        switches.wholePath = digits != "0";
        return;
    case 'x':
        if (digits.empty() || digits == "1" || digits == "2") {
            switches.keepPaths = true;
        } else if (digits == "0") {
            switches.keepPaths = false;
        } else {
            fail();
        }
        return;
    case 'c':
        if (digits.empty() || digits == "1") {
            switches.overwriteAlways = true;
        } else if (digits == "0") {
            switches.overwriteAlways = false;
        } else {
            fail();
        }
        return;
    case 'm':
        if (digits == "0") {
            switches.conflict = ConflictSwitch::Skip;
        } else if (digits == "1" || digits.empty()) {
            switches.conflict = ConflictSwitch::OverwriteIfNewer;
        } else if (digits == "2") {
            switches.conflict = ConflictSwitch::RenameNew;
        } else {
            fail();
        }
        return;
    case 'r':
        if (digits == "0") {
            switches.recursive = false;
        } else if (digits == "2" || digits.empty()) {
            switches.recursive = true;
        } else {
            fail();
        }
        return;
    case 'o':
        if (digits == "5" || digits.empty()) {
            switches.method = "-lh5-";
        } else if (digits == "6") {
            switches.method = "-lh6-";
        } else if (digits == "7") {
            switches.method = "-lh7-";
        } else {
            fail();
        }
        return;
    case 'h':
        if (digits == "0" || digits == "1" || digits == "2") {
            // The test above leaves a single digit from 0 to 2, so subtracting '0' gives the level
            // as a number.
            switches.headerLevel = digits[0] - '0';
        } else {
            fail();
        }
        return;
    default:
        fail();
    }
}

// "-x1m1" holds the items x1 and m1: each a letter with optional digits.
void applySwitchGroup(const std::string& group, CommandSwitches& switches) {
    if (group.size() < 2) {
        throw CommandLineError("empty switch \"-\"");
    }
    std::size_t i = 1;
    while (i < group.size()) {
        const char letter = group[i++];
        // Refuses a group such as "-1x" or "--p", where a letter is due but something else stands.
        // The cast is needed because isalpha() is undefined for negative char values, which bytes
        // above 127 can be.
        if (!std::isalpha(static_cast<unsigned char>(letter))) {
            throw CommandLineError("bad switch " + group);
        }
        std::string digits;
        // Takes as many digits as follow: "-x12" is the item x with "12", which is then refused,
        // and not x1 followed by a 2.
        while (i < group.size() && std::isdigit(static_cast<unsigned char>(group[i]))) {
            digits += group[i++];
        }
        applySwitchItem(letter, digits, switches);
    }
}

bool endsInDirectorySeparator(const std::string& text) {
    return !text.empty() && (text.back() == '/' || text.back() == '\\');
}

} // namespace

std::vector<CommandToken> tokenizeCommand(std::string_view text) {
    std::vector<CommandToken> tokens;
    tokens.reserve(8); // a command, a few switches, the archive and a name or two
    std::size_t i = 0;
    while (i < text.size()) {
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        CommandToken token;
        // Offset and length cover the word as typed, quotes included, while text holds it without
        // them. parseCommandLine() cuts the archive argument out of the command by these two.
        token.offset = i;
        if (text[i] == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                if (text[i] == '"') {
                    // Two quotes in a row inside a quoted word stand for one, so "a""b" is read as
                    // a"b. This must be tested before the quote is taken as the closing one.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        token.text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                token.text += text[i++];
            }
            if (!closed) {
                throw CommandLineError("unbalanced quote in the command");
            }
            // A quote closes the word only before a blank or the end.
            while (i < text.size() && !isBlank(text[i])) {
                // Text right behind the closing quote joins the word: "a b"c becomes a bc. Further
                // quotes in it are ordinary characters.
                token.text += text[i++];
            }
        } else {
            // Only a quote at the start of a word opens quoting, so a"b stays as it is, quote
            // included.
            const std::size_t start = i;
            while (i < text.size() && !isBlank(text[i])) {
                ++i;
            }
            token.text.assign(text.substr(start, i - start));
        }
        token.length = i - token.offset;
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// An empty word would vanish without quotes, and one that starts with "-" could be taken for a
// switch. Quotes inside are doubled, as tokenizeCommand() expects: a"b becomes "a""b".
std::string quoteForCommand(std::string_view word) {
    const bool needsQuotes = word.empty() || word.front() == '-' ||
                             word.find_first_of(" \t\r\n\"") != std::string_view::npos;
    if (!needsQuotes) {
        return std::string(word);
    }
    std::string quoted = "\"";
    for (const char c : word) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

CommandLine parseCommandLine(std::string_view text) {
    std::vector<CommandToken> tokens = tokenizeCommand(text);
    if (tokens.empty()) {
        throw CommandLineError("empty command");
    }
    CommandLine line;
    const CommandToken& command = tokens.front();
    // The letter must stand unquoted and alone; capitals are accepted and stored in lower case, so
    // executeCommand() compares lower case only.
    if (command.quoted || command.text.size() != 1 ||
        commandLetters().find(static_cast<char>(
            std::tolower(static_cast<unsigned char>(command.text[0])))) == std::string_view::npos) {
        throw CommandLineError("unknown command \"" + command.text + "\" (one of l v e x t a u d)");
    }
    line.command = static_cast<char>(std::tolower(static_cast<unsigned char>(command.text[0])));

    std::size_t i = 1;
    for (; i < tokens.size(); ++i) {
        const CommandToken& token = tokens[i];
        // The first word that is quoted or lacks the "-" ends the switches and is the archive. A
        // quoted "-a.lzh" can therefore name an archive, and a "-p" after the archive is a member
        // name.
        if (token.quoted || token.text.empty() || token.text[0] != '-') {
            break;
        }
        applySwitchGroup(token.text, line.switches);
    }
    if (i == tokens.size()) {
        throw CommandLineError("no archive named");
    }
    CommandToken& archive = tokens[i++];
    // Only the text is moved out; offset and length stay valid for the cut below.
    line.archive = std::move(archive.text);
    // The archive argument with the blank that follows it; when the command
    // ends right after it the blank is supplied, so the length is the same
    // as for the usual "archive + blank" form.
    line.archiveArgumentText = std::string(text.substr(archive.offset, archive.length)) + " ";

    const bool extracting = line.command == 'e' || line.command == 'x';
    // Only the word right after the archive can be the target: "x a.lzh out/ b.txt" extracts b.txt
    // into "out/". For other commands, or later in the line, a word ending in a separator is a
    // member name.
    if (extracting && i < tokens.size() && endsInDirectorySeparator(tokens[i].text)) {
        line.targetDirectory = tokens[i++].text;
    }
    for (; i < tokens.size(); ++i) {
        line.names.push_back(std::move(tokens[i].text));
    }
    return line;
}

} // namespace kiri::lha
