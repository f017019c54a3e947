#include "lha/command/MemberSelector.h"

#include "lha/command/Wildcard.h"

#include <algorithm>
#include <cctype>

namespace kiri::lha {

namespace {

std::string upperAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

// The member's path without the trailing "/" of a directory member.
std::string_view memberKey(const Member& member) {
    std::string_view key = member.path;
    while (key.size() > 1 && key.back() == '/') {
        key.remove_suffix(1);
    }
    return key;
}

std::string_view lastComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view directoryPart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// A command name as a member path: "\" separators become "/", a leading
// "./" or "/" goes.
std::string normalisedName(std::string_view name) {
    std::string result(name);
    std::replace(result.begin(), result.end(), '\\', '/');
    while (result.starts_with("./")) {
        result.erase(0, 2);
    }
    while (result.size() > 1 && result.front() == '/') {
        result.erase(0, 1);
    }
    while (result.size() > 1 && result.back() == '/') {
        result.pop_back();
    }
    return result;
}

enum class Step { Exact, FoldCase, EightThree };

bool matches(const Member& member, std::string_view rawName, const std::string& name,
             bool wholePath, Step step) {
    const std::string_view key = memberKey(member);
    const bool byPath = wholePath || name.find('/') != std::string::npos;
    const std::string_view subject = byPath ? key : lastComponent(key);
    switch (step) {
    case Step::Exact:
        return subject == rawName || wildcardMatch(name, subject, false);
    case Step::FoldCase:
        return wildcardMatch(name, subject, true);
    case Step::EightThree: {
        if (hasWildcards(name)) {
            return false;
        }
        const std::string_view nameDirectory = directoryPart(name);
        const std::string_view keyDirectory = directoryPart(key);
        if (byPath && upperAscii(nameDirectory) != upperAscii(keyDirectory)) {
            return false;
        }
        return upperAscii(lastComponent(name)) == eightThreeName(lastComponent(key));
    }
    }
    return false;
}

} // namespace

std::string eightThreeName(std::string_view component) {
    // The entry line's Name column: the first 12 bytes; with a dot, the base
    // padded or cut to 8 and the rest from the dot padded to 4.
    std::string text = upperAscii(component) + std::string(12, ' ');
    std::string name = text.substr(0, 12);
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos) {
        std::string base = name.substr(0, dot);
        base.resize(8, ' ');
        std::string extension = name.substr(dot);
        extension.resize(4, ' ');
        name = base + extension;
    }
    // The file name read back from that column: blanks dropped.
    std::string result;
    const std::size_t nameDot = name.find('.');
    if (nameDot != std::string::npos) {
        std::string base = name.substr(0, nameDot);
        base = base.substr(0, base.find(' '));
        result = base + name.substr(nameDot);
    } else {
        result = name;
    }
    return result.substr(0, result.find(' '));
}

MemberSelection selectMembers(const std::vector<Member>& members,
                              const std::vector<std::string>& names, bool wholePath) {
    MemberSelection selection;
    std::vector<bool> chosen(members.size(), names.empty());
    for (const std::string& rawName : names) {
        const std::string name = normalisedName(rawName);
        bool found = false;
        for (const Step step : {Step::Exact, Step::FoldCase, Step::EightThree}) {
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (matches(members[i], rawName, name, wholePath, step)) {
                    chosen[i] = true;
                    found = true;
                }
            }
            if (found) {
                break;
            }
        }
        if (!found) {
            selection.unmatchedNames.push_back(rawName);
        }
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (chosen[i]) {
            selection.indices.push_back(i);
        }
    }
    return selection;
}

} // namespace kiri::lha
