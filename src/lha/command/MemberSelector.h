#pragma once

#include "lha/Member.h"
#include "lha/command/MemberIndex.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kiri::lha {

// Which members a command's names reach.
struct MemberSelection {
    std::vector<std::size_t> indices;        // into the member list, in archive order
    std::vector<std::string> unmatchedNames; // names that reached no member
};

// Selects members by the names of a command. A name may use "\" or "/" for
// directories and the wildcards * and ?. With `wholePath` (-p) a name is
// compared with the member's whole path; without it, a name that has no
// directory part is compared with the member's last component (when it is
// the whole path of a top-level member, it names that member alone). No
// names select every member.
//
// Each name is first taken literally, as a member's path ("*", "?" and "["
// included), in three steps, the first that reaches a member wins:
//  1. exactly, case and all;
//  2. without regard to ASCII case;
//  3. against the members' upper-case 8.3 display form, "README.FIR" for
//     readme.first; the name itself is only upper-cased, so
//     longfilename.txt never reaches longfilename.doc.
// Only a name that reaches no member literally and holds "*" or "?" is then
// a pattern, matched exactly and then without regard to case: a member
// really named "a*.txt" is named by "a*.txt" alone, never with ab.txt.
// The application names members by their true paths, so step 1 reaches them.
// Steps 2 and 3 keep the older forms working: entry lines show names upper-
// cased and cut to 8.3, and a command built from such a line must still find
// its member. A later step never runs once an earlier one matched, so a
// mixed-case archive holding both Readme.txt and README.TXT keeps the two
// apart.
MemberSelection selectMembers(const MemberIndex& index, const std::vector<std::string>& names,
                              bool wholePath);
MemberSelection selectMembers(const std::vector<Member>& members,
                              const std::vector<std::string>& names, bool wholePath);

// Whether any of `names` could reach a member path in some step above: a
// wider test than selectMembers(), which decides among the members it
// passes. An archive too large to index whole is indexed with only these
// members, and the selection over them is the one over all. What the test
// asks of the names is worked out once; a member that no name can reach
// costs no allocation.
class SelectionFilter {
public:
    SelectionFilter(const std::vector<std::string>& names, bool wholePath);
    bool operator()(std::string_view memberPath) const;

private:
    struct Name {
        std::string raw;   // as given
        std::string name;  // normalised
        std::string upper; // normalised, ASCII upper-cased
        bool wildcards = false;
    };
    bool reaches(const Name& name, std::string_view subject) const;

    std::vector<Name> names_;
    bool wholePath_;
};

// The 8.3 display form of one name component, as the application's entry
// lines show it: upper-cased, at most 12 bytes, base cut to 8 before the dot,
// blanks dropped ("readme.first" -> "README.FIR", "longfilename.txt" ->
// "LONGFILENAME").
std::string eightThreeName(std::string_view component);

} // namespace kiri::lha
