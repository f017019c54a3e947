#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kiri::unzip {

// One token of a command line: a switch item ("-xv" gives "x" and "v") or a
// name. A quoted token is always a name.
struct Token {
    std::string text;
    bool isSwitch = false;
};

// Splits a command line: tokens between runs of blanks, double quotes
// around a token that holds blanks, "" inside quotes for one quote. A switch
// is "-" and one or more items, each a letter with optional digits.
std::vector<Token> tokenize(std::string_view commandLine);

// The same tokens from a program's arguments, each argument one word
// (the shell has already taken the quotes away); after "--" every argument
// is a name.
std::vector<Token> tokensFromArguments(const std::vector<std::string>& arguments);

} // namespace kiri::unzip
