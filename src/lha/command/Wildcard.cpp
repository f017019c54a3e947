/*
 * Matches names against patterns with "*" and "?", where neither stands for a "/". The pattern is
 * first rewritten component by component, then compared with the text in one loop that must use up
 * both.
 */
#include "lha/Wildcard.h"

#include <cctype>
#include <string>

namespace kiri::lha {

namespace {

bool sameChar(char a, char b, bool foldCase) {
    if (!foldCase) {
        return a == b;
    }
    // The casts matter: std::tolower is undefined for negative char values. Folding works byte by
    // byte.
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

// A component "*.*" means every name, as in DOS: the same as "*".
std::string dosPattern(std::string_view pattern) {
    std::string result;
    std::size_t start = 0;
    while (start <= pattern.size()) {
        std::size_t end = pattern.find('/', start);
        if (end == std::string_view::npos) {
            end = pattern.size();
        }
        const std::string_view component = pattern.substr(start, end - start);
        result += component == "*.*" ? std::string_view("*") : component;
        if (end == pattern.size()) {
            break;
        }
        result += '/';
        start = end + 1;
    }
    return result;
}

} // namespace

bool hasWildcards(std::string_view pattern) {
    return pattern.find_first_of("*?") != std::string_view::npos;
}

bool wildcardMatch(std::string_view patternText, std::string_view text, bool foldCase) {
    const std::string pattern = dosPattern(patternText);
    // Greedy matching with one backtrack point, the last "*": linear enough
    // for names, and no recursion on hostile patterns. A "*" never crosses "/".
    std::size_t p = 0, t = 0;
    std::size_t starP = std::string::npos, starT = 0;
    while (t < text.size()) {
        // The star starts out matching nothing; its place is kept for retries.
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
            continue;
        }
        if (p < pattern.size()) {
            const bool any = pattern[p] == '?' && text[t] != '/';
            if (any || sameChar(pattern[p], text[t], foldCase)) {
                ++p;
                ++t;
                continue;
            }
        }
        // On a mismatch the last star takes one more character and the rest is retried: "*.c" on
        // "a.b.c" fails at "b", then matches from the second dot.
        if (starP != std::string::npos && text[starT] != '/') {
            p = starP + 1;
            t = ++starT;
            continue;
        }
        return false;
    }
    // Stars left over match nothing, so "abc*" accepts "abc".
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

} // namespace kiri::lha
