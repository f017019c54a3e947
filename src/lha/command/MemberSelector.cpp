#include "lha/command/MemberSelector.h"

#include "lha/Wildcard.h"
#include "lha/command/MemberIndex.h"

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

// A command name as a member path: "\" separators become "/", a leading
// "./" or "/" and a trailing "/" go.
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

using Form = MemberIndex::Form;

// The members one name reaches literally in one form: the name as a path,
// wildcard characters and all, so that a member really named "a*.txt" is
// reached by its own name alone.
void matchLiteral(const MemberIndex& index, std::string_view rawName, const std::string& name,
                  bool byPath, Form form, std::vector<std::size_t>& found) {
    const auto append = [&found](const std::vector<std::size_t>& more) {
        found.insert(found.end(), more.begin(), more.end());
    };
    if (form == Form::Exact && rawName != name) {
        // The whole path as typed, for a member whose own name holds "\".
        append(index.find(Form::Exact, true, rawName));
    }
    if (form == Form::EightThree) {
        // The name is compared as the entry line shows it, not shortened again.
        append(index.find(Form::EightThree, byPath, upperAscii(name)));
        return;
    }
    const std::string key = MemberIndex::keyOf(form, name);
    // A bare name that is a top-level member's whole path names that member
    // alone: "e archive dir/ a.txt" must not bring docs/a.txt.
    if (!byPath) {
        append(index.find(form, true, key));
        if (!found.empty()) {
            return;
        }
    }
    append(index.find(form, byPath, key));
}

// The members a name with wildcards reaches as a pattern in one form.
void matchPattern(const MemberIndex& index, const std::string& name, bool byPath, Form form,
                  std::vector<std::size_t>& found) {
    const MemberList& members = index.members();
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::string_view path = MemberIndex::pathOf(members.path(i));
        const std::string_view subject = byPath ? path : MemberIndex::lastComponent(path);
        if (wildcardMatch(name, subject, form == Form::FoldCase)) {
            found.push_back(i);
        }
    }
}

// The members one name reaches: literally first, in each form in turn; only
// a name that reaches nothing literally is read as a pattern.
std::vector<std::size_t> matchName(const MemberIndex& index, std::string_view rawName,
                                   const std::string& name, bool byPath) {
    std::vector<std::size_t> found;
    for (const Form form : {Form::Exact, Form::FoldCase, Form::EightThree}) {
        matchLiteral(index, rawName, name, byPath, form, found);
        if (!found.empty()) {
            return found;
        }
    }
    if (!hasWildcards(name)) {
        return found;
    }
    for (const Form form : {Form::Exact, Form::FoldCase}) {
        matchPattern(index, name, byPath, form, found);
        if (!found.empty()) {
            return found;
        }
    }
    return found;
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

MemberSelection selectMembers(const MemberIndex& index, const std::vector<std::string>& names,
                              bool wholePath) {
    MemberSelection selection;
    if (names.empty()) {
        selection.indices.resize(index.members().size());
        for (std::size_t i = 0; i < selection.indices.size(); ++i) {
            selection.indices[i] = i;
        }
        return selection;
    }
    for (const std::string& rawName : names) {
        const std::string name = normalisedName(rawName);
        const bool byPath = wholePath || name.find('/') != std::string::npos;
        const std::vector<std::size_t> found = matchName(index, rawName, name, byPath);
        if (found.empty()) {
            selection.unmatchedNames.push_back(rawName);
        }
        selection.indices.insert(selection.indices.end(), found.begin(), found.end());
    }
    std::sort(selection.indices.begin(), selection.indices.end());
    selection.indices.erase(std::unique(selection.indices.begin(), selection.indices.end()),
                            selection.indices.end());
    return selection;
}

namespace {

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        x = x >= 'a' && x <= 'z' ? static_cast<char>(x - 'a' + 'A') : x;
        y = y >= 'a' && y <= 'z' ? static_cast<char>(y - 'a' + 'A') : y;
        if (x != y) {
            return false;
        }
    }
    return true;
}

} // namespace

SelectionFilter::SelectionFilter(const std::vector<std::string>& names, bool wholePath)
    : wholePath_(wholePath) {
    for (const std::string& raw : names) {
        std::string name = normalisedName(raw);
        std::string upper = upperAscii(name);
        const bool wildcards = hasWildcards(name);
        names_.push_back({raw, std::move(name), std::move(upper), wildcards});
    }
}

// Whether `name` reaches a member whose path (or last component) is
// `subject`: exactly, without regard to case, in the 8.3 form, or as a
// pattern, as the keys of MemberIndex compare them.
bool SelectionFilter::reaches(const Name& name, std::string_view subject) const {
    if (subject == name.name || equalIgnoringAsciiCase(subject, name.name)) {
        return true;
    }
    // The 8.3 key: the directory part upper-cased, then the last
    // component's 8.3 form (at most 12 bytes).
    const std::string_view last = MemberIndex::lastComponent(subject);
    const std::size_t directory = subject.size() - last.size();
    const std::string_view upper = name.upper;
    if (upper.size() >= directory && upper.size() - directory <= 12 &&
        equalIgnoringAsciiCase(subject.substr(0, directory), upper.substr(0, directory)) &&
        eightThreeName(last) == upper.substr(directory)) {
        return true;
    }
    return name.wildcards && wildcardMatch(name.name, subject, true);
}

bool SelectionFilter::operator()(std::string_view memberPath) const {
    const std::string_view path = MemberIndex::pathOf(memberPath);
    const std::string_view last = MemberIndex::lastComponent(path);
    for (const Name& name : names_) {
        if (path == name.raw) {
            return true;
        }
        // Whether by path or by last component: the wider test takes both.
        if (reaches(name, path) || (!wholePath_ && reaches(name, last))) {
            return true;
        }
    }
    return false;
}

MemberSelection selectMembers(const std::vector<Member>& members,
                              const std::vector<std::string>& names, bool wholePath) {
    return selectMembers(MemberIndex(members), names, wholePath);
}

} // namespace kiri::lha
