/*
 * Splits a command into tokens marked as switch or operand, from one line of text or from separate
 * arguments. A word is offered to splitSwitch, unless it is quoted or follows "--", and is kept
 * whole as an operand when refused. So -xo becomes the switches x and o, while -my-file stays a
 * name.
 */
#include "unzip/CommandLine.h"

#include <cctype>

namespace kiri::unzip {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "-x1m1" -> "x1", "m1"; false when the word is not a well-formed switch.
bool splitSwitch(std::string_view word, std::vector<Token>& out) {
    // A lone dash has no letter to read and stays an operand.
    if (word.size() < 2 || word[0] != '-') {
        return false;
    }
    // Collected apart, so that a word refused halfway, such as -x.y, adds nothing to `out`.
    std::vector<Token> items;
    std::size_t pos = 1;
    while (pos < word.size()) {
        if (!isLetter(word[pos])) {
            return false;
        }
        std::size_t end = pos + 1;
        while (end < word.size() && isDigit(word[end])) {
            ++end;
        }
        items.push_back({std::string(word.substr(pos, end - pos)), true});
        pos = end;
    }
    out.insert(out.end(), items.begin(), items.end());
    return true;
}

} // namespace

std::vector<Token> tokenize(std::string_view line) {
    std::vector<Token> tokens;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && isBlank(line[pos])) {
            ++pos;
        }
        if (pos >= line.size()) {
            break;
        }
        // Quoted text is an operand even when it begins with a dash. A doubled quote stands for
        // one, and without a closing quote the text runs to the end of the line. A quote inside a
        // word that began without one is an ordinary character.
        if (line[pos] == '"') {
            std::string text;
            ++pos;
            while (pos < line.size()) {
                if (line[pos] == '"') {
                    if (pos + 1 < line.size() && line[pos + 1] == '"') {
                        text += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                text += line[pos++];
            }
            tokens.push_back({std::move(text), false});
            continue;
        }
        std::size_t end = pos;
        while (end < line.size() && !isBlank(line[end])) {
            ++end;
        }
        std::string_view word = line.substr(pos, end - pos);
        if (!splitSwitch(word, tokens)) {
            tokens.push_back({std::string(word), false});
        }
        pos = end;
    }
    return tokens;
}

std::vector<Token> tokensFromArguments(const std::vector<std::string>& arguments) {
    std::vector<Token> tokens;
    bool namesOnly = false;
    for (const auto& argument : arguments) {
        // Only the first "--" is dropped; a second one is a name.
        if (!namesOnly && argument == "--") {
            namesOnly = true;
            continue;
        }
        if (namesOnly || !splitSwitch(argument, tokens)) {
            tokens.push_back({argument, false});
        }
    }
    return tokens;
}

} // namespace kiri::unzip
