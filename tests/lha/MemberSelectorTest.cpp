/*
 * Checks how names typed on a command line pick members of an archive, from the wildcard matcher
 * and the 8.3 form up to the selection built on them. Most selection tests turn a list of paths
 * into members, run selectMembers and compare the paths behind the returned indices. Together they
 * fix an order of precedence: a literal name comes before a pattern, and exact case before folded
 * case. MemberIndex is also tested directly, for lookups that stay right when one index is
 * extended twice.
 */
#include "lha/command/MemberSelector.h"

#include "lha/Wildcard.h"

#include <gtest/gtest.h>

using namespace kiri::lha;

namespace {

TEST(Wildcard, Table) {
    struct Case {
        const char* pattern;
        const char* text;
        bool foldCase;
        bool expected;
    } cases[] = {
        {"*.*", "README", false, true}, // DOS: every name, dotted or not
        {"*.*", "a.b.c", false, true},
        {"*.*", "", false, true},
        {"*", "name", false, true},
        {"*.c", "main.c", false, true},
        {"*.c", "main.cc", false, false},
        {"?.txt", "a.txt", false, true},
        {"?.txt", "ab.txt", false, false},
        {"a*b*c", "aXbYbZc", false, true},
        {"a*b*c", "aXbYbZ", false, false},
        {"src/*.c", "src/main.c", false, true},
        {"src/*.c", "src/lib/main.c", false, false}, // "*" stays within a component
        {"*/main.c", "src/main.c", false, true},
        {"*.*/*.*", "src/main.c", false, true},
        {"?", "/", false, false},
        {"MAIN.C", "main.c", false, false},
        {"MAIN.C", "main.c", true, true},
        {"M*N.?", "main.c", true, true},
        {"", "", false, true},
        {"", "a", false, false},
        {"**a", "bba", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wildcardMatch(c.pattern, c.text, c.foldCase), c.expected)
            << c.pattern << " / " << c.text;
    }
}

// The text has no "b", so the match must fail, and a matcher that tried every way to share 5,000
// characters among 200 stars would practically never return. No time is measured: a slow matcher
// shows as a test that hangs.
TEST(Wildcard, LongHostilePatternStaysFast) {
    const std::string text(5000, 'a');
    EXPECT_FALSE(wildcardMatch(std::string(200, '*') + "b", text));
}

// The expected forms agree with cutting the name to 12 characters first and then, if a dot is
// left, the base to 8 and the extension to 3. "abcdefghi.txt" becomes "abcdefghi.tx" and then
// "ABCDEFGH.TX", while "longfilename.txt" loses its dot in the first cut and so keeps all 12
// letters.
TEST(EightThreeName, EntryLineForms) {
    EXPECT_EQ(eightThreeName("main.c"), "MAIN.C");
    EXPECT_EQ(eightThreeName("readme.first"), "README.FIR");
    EXPECT_EQ(eightThreeName("abcdefghi.txt"), "ABCDEFGH.TX");
    EXPECT_EQ(eightThreeName("abcdefghij.txt"), "ABCDEFGH.T");
    EXPECT_EQ(eightThreeName("longfilename.txt"), "LONGFILENAME");
    EXPECT_EQ(eightThreeName("makefile"), "MAKEFILE");
    EXPECT_EQ(eightThreeName("a."), "A.");
}

// Sets just the path and the type, which follows from a trailing "/"; the other fields keep their
// defaults, so tests built on this cannot rely on them.
std::vector<Member> membersOf(std::initializer_list<const char*> paths) {
    std::vector<Member> members;
    for (const char* path : paths) {
        Member member;
        member.path = path;
        member.type =
            std::string_view(path).ends_with("/") ? MemberType::Directory : MemberType::File;
        members.push_back(member);
    }
    return members;
}

// Gives the paths in the order of the returned indices and drops the unmatched names, so an empty
// result may stand for a name that matched nothing.
std::vector<std::string> selectedPaths(const std::vector<Member>& members,
                                       const std::vector<std::string>& names, bool wholePath) {
    std::vector<std::string> paths;
    for (const std::size_t i : selectMembers(members, names, wholePath).indices) {
        paths.push_back(members[i].path);
    }
    return paths;
}

using Paths = std::vector<std::string>;

TEST(MemberSelector, PathAndNameMatching) {
    const auto members = membersOf(
        {"a.txt", "src/", "src/main.c", "src/lib/main.c", "docs/Read Me.TXT", "longfilename.txt"});
    // No names at all select every member.
    EXPECT_EQ(selectedPaths(members, {}, true).size(), members.size());
    // -p: the whole path; "\" is the application's directory separator.
    EXPECT_EQ(selectedPaths(members, {"SRC\\MAIN.C"}, true), Paths{"src/main.c"});
    EXPECT_EQ(selectedPaths(members, {"src/main.c"}, true), Paths{"src/main.c"});
    EXPECT_EQ(selectedPaths(members, {"main.c"}, true), Paths{});
    // Without -p a bare name matches the last component anywhere.
    EXPECT_EQ(selectedPaths(members, {"main.c"}, false), (Paths{"src/main.c", "src/lib/main.c"}));
    // A name with a directory in it is matched against the path even without -p, and "*" does not
    // cross into src/lib.
    EXPECT_EQ(selectedPaths(members, {"src/*.c"}, false), Paths{"src/main.c"});
    // ... unless a top-level member has that very path.
    EXPECT_EQ(selectedPaths(membersOf({"docs/a.txt", "a.txt"}), {"a.txt"}, false), Paths{"a.txt"});
    // The preference for a top-level member applies to a literal path; a pattern reaches both.
    EXPECT_EQ(selectedPaths(membersOf({"docs/a.txt", "a.txt"}), {"*.txt"}, false),
              (Paths{"docs/a.txt", "a.txt"}));
    EXPECT_EQ(selectedPaths(members, {"*.*"}, true).size(),
              3u); // top-level only: a.txt, src/, longfilename.txt
    EXPECT_EQ(selectedPaths(members, {"docs/Read Me.TXT"}, true), Paths{"docs/Read Me.TXT"});
    // The 8.3 display form still reaches a long name.
    EXPECT_EQ(selectedPaths(members, {"LONGFILENAME"}, true), Paths{"longfilename.txt"});
    // The typed "\" stands for "/" and the case is folded, so a directory is reached with its
    // trailing separator.
    EXPECT_EQ(selectedPaths(members, {"SRC\\"}, true), Paths{"src/"});
}

// Folding is a fallback for each name: "readme.txt" has an exact match and leaves README.TXT out,
// but "Readme.Txt" has none and so takes both.
TEST(MemberSelector, ExactCaseWinsOverFolding) {
    const auto members = membersOf({"README.TXT", "readme.txt", "Other.c"});
    EXPECT_EQ(selectedPaths(members, {"readme.txt"}, true), Paths{"readme.txt"});
    EXPECT_EQ(selectedPaths(members, {"README.TXT"}, true), Paths{"README.TXT"});
    EXPECT_EQ(selectedPaths(members, {"Readme.Txt"}, true), (Paths{"README.TXT", "readme.txt"}));
    EXPECT_EQ(selectedPaths(members, {"OTHER.C"}, true), Paths{"Other.c"});
}

TEST(MemberSelector, LiteralAndEightThreeEdges) {
    const auto members = membersOf({"a\\b.txt", "star*.txt", "longfilename.doc"});
    // A member whose own name holds "\\" or "*" is reached by its name as typed.
    EXPECT_EQ(selectedPaths(members, {"a\\b.txt"}, true), Paths{"a\\b.txt"});
    EXPECT_EQ(selectedPaths(members, {"star*.txt"}, true), Paths{"star*.txt"});
    // The 8.3 step compares the display form; a long name is not shortened
    // into another member's form.
    EXPECT_EQ(selectedPaths(members, {"LONGFILENAME"}, true), Paths{"longfilename.doc"});
    // Shortening the typed name would give LONGFILENAME, the display form of longfilename.doc, and
    // select the wrong file.
    EXPECT_EQ(selectedPaths(members, {"longfilename.txt"}, true), Paths{});
}

TEST(MemberSelector, WildcardCharactersInTrueNamesAreLiteralFirst) {
    const auto members = membersOf({"a*.txt", "ab.txt", "q?.c", "qx.c", "[x].txt", "x.txt",
                                    "dir/A*.TXT", "dir/ab.txt", "Upper*.C"});
    // Several rows depend on the order of the steps. "dir/a*.txt" equals dir/A*.TXT once case is
    // ignored, so it never acts as a pattern that would reach dir/ab.txt. "*.TXT" finds dir/A*.TXT
    // in exact case, so the lower-case .txt members are not added.
    const struct {
        const char* name;
        bool wholePath;
        Paths expected;
    } cases[] = {
        {"a*.txt", true, {"a*.txt"}}, // the member of that name, not ab.txt beside it
        {"q?.c", true, {"q?.c"}},
        {"[x].txt", true, {"[x].txt"}},
        {"dir/A*.TXT", true, {"dir/A*.TXT"}},
        {"dir\\A*.TXT", true, {"dir/A*.TXT"}},
        {"UPPER*.C", true, {"Upper*.C"}}, // literal without case before any pattern
        {"a*.txt", false, {"a*.txt"}},    // a top-level member's own path, bare
        {"A*.TXT", false, {"dir/A*.TXT"}},
        {"dir/a*.txt", true, {"dir/A*.TXT"}},
        // Names that are no member's path stay patterns, reaching those too.
        {"a?.txt", true, {"a*.txt", "ab.txt"}},
        {"q*.c", true, {"q?.c", "qx.c"}},
        {"dir/?b.txt", true, {"dir/ab.txt"}},
        {"*.TXT", false, {"dir/A*.TXT"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(selectedPaths(members, {c.name}, c.wholePath), c.expected)
            << c.name << (c.wholePath ? " -p" : "");
    }
}

TEST(MemberIndex, AnIndexExtendedByAnAppendSharesTheTablesAndTheOldOneKeepsItsMembers) {
    using Form = MemberIndex::Form;
    using Indices = std::vector<std::size_t>;
    const MemberList two(membersOf({"a.txt", "dir/b.txt"}));
    const MemberIndex before(two);
    EXPECT_EQ(before.find(Form::Exact, true, "a.txt"), Indices{0}); // the table is built
    // Adds positions 2 and 3, the latter repeating a path that the table already built holds at 0.
    const MemberList four = two.appended(membersOf({"c.txt", "a.txt"}));
    const auto after = before.extendedTo(four);
    EXPECT_EQ(after->find(Form::Exact, true, "c.txt"), Indices{2});
    // Duplicate paths are all returned, in list order.
    EXPECT_EQ(after->find(Form::Exact, true, "a.txt"), (Indices{0, 3}));
    // With false as the second argument the last component is enough: "B.TXT" finds dir/b.txt.
    EXPECT_EQ(after->find(Form::FoldCase, false, "B.TXT"), Indices{1}); // built after the append
    // The old index must not show members that were added after it, even where it shares tables
    // with the new one.
    EXPECT_EQ(before.find(Form::Exact, true, "c.txt"), Indices{});
    EXPECT_EQ(before.find(Form::Exact, true, "a.txt"), Indices{0});
    // Extending the old index again cannot share what the first extension took.
    const auto other = before.extendedTo(two.appended(membersOf({"d.txt"})));
    // The list given to extendedTo was a temporary that is gone by now, so the index has to answer
    // without it. Position 2 is d.txt here and c.txt in the other extension.
    EXPECT_EQ(other->find(Form::Exact, true, "d.txt"), Indices{2});
    EXPECT_EQ(other->find(Form::Exact, true, "c.txt"), Indices{});
}

TEST(MemberSelector, UnmatchedNamesAreReported) {
    const auto members = membersOf({"a.txt"});
    // One name that matches and two that do not: the misses, a literal and a pattern, are reported
    // as typed and in the order given, and do not keep a.txt from being selected.
    const MemberSelection selection = selectMembers(members, {"a.txt", "b.txt", "*.c"}, true);
    EXPECT_EQ(selection.indices, std::vector<std::size_t>{0});
    EXPECT_EQ(selection.unmatchedNames, (Paths{"b.txt", "*.c"}));
}

} // namespace
