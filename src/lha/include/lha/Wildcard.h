#pragma once

#include <string_view>

namespace kiri::lha {

// DOS-style name patterns: "*" stands for any run of characters and "?" for
// one character, neither crossing a "/"; "*.*" stands for every name, with
// or without a dot. `foldCase` compares ASCII letters without regard to case.
bool hasWildcards(std::string_view pattern);
bool wildcardMatch(std::string_view pattern, std::string_view text, bool foldCase = false);

} // namespace kiri::lha
