/*
 * Sorts archive entries and checks the resulting order. Most tests write a small LZH listing as
 * text, run it through the parser and sort what comes back, so the entries have the form the
 * program works with. Orders written out by hand check what the comparison means, while the bulk
 * tests take CompareEntries as the judge and check that the sort agrees with it, in two of them
 * including where ties end up. The bulk tests sort pointers into a local vector of entries, which
 * must stay unchanged while they are in use.
 */
#include "contents/EntrySorter.h"

#include "contents/ListingParser.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using kiri::app::ArchiveKind;
using namespace kiri::contents;

namespace {

// Members given by path alone share one date and time, so those fields cannot decide the order
// between them.
struct Member {
    std::string path;
    std::string date = "24-05-01";
    std::string time = "12:00:00";
};

// Text already as wide as the column is returned uncut, which also keeps the subtraction from
// wrapping below zero.
std::string RightAligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Entries as the parser makes them from an LZH listing of these members.
std::vector<ArchiveEntry> Entries(const std::vector<Member>& members) {
    // The same argument, trailing space included, goes into the listing's first line and to
    // ParseListing.
    const std::string argument = "a.lzh ";
    std::string text = "Listing of archive : " + argument + "\n";
    std::string heading = RightAligned(std::to_string(members.size()), 10) + " files ";
    heading.resize(80, ' ');
    text += heading + "\n" + std::string(73, '-') + "\n";
    for (const Member& m : members) {
        // Each member takes two lines, the path alone and then the columns. Size, ratio,
        // attributes and checksum are the same for all, so only path, date and time can tell
        // entries apart.
        text += m.path + "\n" + RightAligned("100", 24) + "        50  50.0% " + m.date + " " +
                m.time + " -rw-r--r-- -lh5- 1A2B\n";
    }
    text +=
        std::string(73, '-') + "\n" + RightAligned(std::to_string(members.size()), 6) + " files\n";
    ListingResult result = ParseListing(text, ArchiveKind::Lzh, QString::fromStdString(argument));
    // An EXPECT records the failure but goes on, so a listing that fails to parse still returns
    // whatever entries it has.
    EXPECT_TRUE(result.ok);
    return std::move(result.listing.entries);
}

// The entries are taken by value, so sorting leaves the caller's listing order intact for the next
// call. The kind is a plain int, which lets tests pass values that no kind has.
std::vector<std::string> SortedPaths(std::vector<ArchiveEntry> entries, int kind, int direction) {
    SortEntries(entries, kind, direction);
    std::vector<std::string> paths;
    for (const ArchiveEntry& e : entries) {
        paths.push_back(e.Path().toStdString());
    }
    return paths;
}

using Paths = std::vector<std::string>;

// The insertion sort the order is defined by: line i goes before the first
// line j < i it compares less than (ascending) or greater than (descending).
void InsertionSort(std::vector<const ArchiveEntry*>& lines, int kind, int direction) {
    // The random test runs up to kind 4, which ends here and so demands that SortEntries leave the
    // order alone.
    if (kind < 0 || kind > 3) {
        return;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const int c = CompareEntries(*lines[i], *lines[j], kind);
            // Both comparisons are strict, so a line never passes its equal and ties keep their
            // listing order in either direction.
            if (direction == 0 ? c < 0 : c > 0) {
                const ArchiveEntry* taken = lines[i];
                // The shift overwrites slot i, hence the saved pointer. With {b, c, a}, i = 2 and
                // j = 0, it leaves {b, b, c}, and storing a in slot 0 gives {a, b, c}.
                std::move_backward(lines.begin() + j, lines.begin() + i, lines.begin() + i + 1);
                lines[j] = taken;
                break;
            }
        }
    }
}

} // namespace

TEST(EntrySorter, KindsAndDirections) {
    const auto entries = Entries({{"src/zeta.c", "24-01-02"},
                                  {"alpha.txt", "24-01-03"},
                                  {"makefile", "24-01-01"},
                                  {"lib/beta.c", "24-01-01", "09:00:00"},
                                  {"gamma.h", "23-12-31"}});
    // In the date case makefile and lib/beta.c share a day, and 09:00:00 puts lib/beta.c before
    // the default 12:00:00. The check after the loop refers to cases[1], so the descending name
    // case must stay second.
    struct Case {
        int kind;
        int direction;
        Paths order;
    } cases[] = {
        // Name: the whole line, so top-level entries (blank mark) come before "+" ones.
        {SortByName, Ascending, {"alpha.txt", "gamma.h", "makefile", "lib/beta.c", "src/zeta.c"}},
        {SortByName, Descending, {"src/zeta.c", "lib/beta.c", "makefile", "gamma.h", "alpha.txt"}},
        // Extension: a blank extension first; equal extensions by base name.
        {SortByExtension,
         Ascending,
         {"makefile", "lib/beta.c", "src/zeta.c", "gamma.h", "alpha.txt"}},
        {SortByExtension,
         Descending,
         {"alpha.txt", "gamma.h", "src/zeta.c", "lib/beta.c", "makefile"}},
        {SortByDate, Ascending, {"gamma.h", "lib/beta.c", "makefile", "src/zeta.c", "alpha.txt"}},
        {SortByDirectory,
         Ascending,
         {"alpha.txt", "gamma.h", "makefile", "lib/beta.c", "src/zeta.c"}},
        // No sort, and values no kind has, keep the listing order.
        {NoSort, Ascending, {"src/zeta.c", "alpha.txt", "makefile", "lib/beta.c", "gamma.h"}},
        {-1, Ascending, {"src/zeta.c", "alpha.txt", "makefile", "lib/beta.c", "gamma.h"}},
        {9, Descending, {"src/zeta.c", "alpha.txt", "makefile", "lib/beta.c", "gamma.h"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SortedPaths(entries, c.kind, c.direction), c.order)
            << "kind " << c.kind << " direction " << c.direction;
    }
    // Any direction other than 0 is descending.
    EXPECT_EQ(SortedPaths(entries, SortByName, 7), cases[1].order);
}

// Names compare as their code page 932 bytes: ASCII, then the double-byte
// characters by their codes (全角 Ａ 8260, あ 82A0, 画 89E6, 文 95B6), then
// half-width katakana (ｶ B6), and last a character without a code (한).
TEST(EntrySorter, TextsCompareAsTheirCodePage932Bytes) {
    // File names and dates are all equal, which leaves the directory to decide.
    const auto entries = Entries({{"한/x.txt"},
                                  {"文書/x.txt"},
                                  {"ｶﾅ/x.txt"},
                                  {"画像/x.txt"},
                                  {"あ/x.txt"},
                                  {"Ａ/x.txt"},
                                  {"z/x.txt"}});
    // Code point order would differ: 文 (U+6587) would precede 画 (U+753B), and 한 (U+D55C) would
    // precede Ａ (U+FF21).
    const Paths ascending = {"z/x.txt",    "Ａ/x.txt", "あ/x.txt", "画像/x.txt",
                             "文書/x.txt", "ｶﾅ/x.txt", "한/x.txt"};
    EXPECT_EQ(SortedPaths(entries, SortByDirectory, Ascending), ascending);
    // No two keys tie here, so descending is the exact mirror of ascending.
    EXPECT_EQ(SortedPaths(entries, SortByDirectory, Descending),
              Paths(ascending.rbegin(), ascending.rend()));
    EXPECT_EQ(SortedPaths(entries, SortByName, Ascending), ascending);
}

TEST(EntrySorter, TwoDigitYearsSortByCentury) {
    // Years 80 to 99 count as 19xx and 00 to 79 as 20xx. So c is 1980 and comes first, while d is
    // 2079 and comes last, although their two-digit years are neighbours.
    const auto entries = Entries({{"a", "05-01-01"},
                                  {"b", "99-12-31"},
                                  {"c", "80-01-01"},
                                  {"d", "79-12-31"},
                                  {"e", "00-01-01", "00:00:01"}});
    EXPECT_EQ(SortedPaths(entries, SortByDate, Ascending), (Paths{"c", "b", "e", "a", "d"}));
    EXPECT_EQ(SortedPaths(entries, SortByDate, Descending), (Paths{"d", "a", "e", "b", "c"}));
}

TEST(EntrySorter, EqualKeysKeepTheirOrderInBothDirections) {
    // Same date, time and name in different directories.
    const auto entries = Entries({{"x/same.c"}, {"a/same.c"}, {"m/same.c"}, {"b/other.c"}});
    // With dates and times equal the name decides, so other.c moves ahead from last place. The
    // directory does not count: the three same.c entries stay in the order x, a, m.
    EXPECT_EQ(SortedPaths(entries, SortByDate, Ascending),
              (Paths{"b/other.c", "x/same.c", "a/same.c", "m/same.c"}));
    // Reversing the ascending result would give m, a, x; the tied entries must keep x, a, m here
    // too.
    EXPECT_EQ(SortedPaths(entries, SortByDate, Descending),
              (Paths{"x/same.c", "a/same.c", "m/same.c", "b/other.c"}));
    // Descending extension sort with ties on the extension: base name descending.
    EXPECT_EQ(SortedPaths(entries, SortByExtension, Descending),
              (Paths{"x/same.c", "a/same.c", "m/same.c", "b/other.c"}));
}

TEST(EntrySorter, GivesTheInsertionSortsOrder) {
    // Many ties on every key, random order: every kind and direction must
    // match the defining insertion sort exactly.
    std::mt19937 random(7);
    // Characters beyond U+FFFF, at U+E000 and up and without a code page 932
    // code test the order after the codes; ～ and ∵ share their codes with
    // other characters.
    const char* names[] = {"a.c",      "b.c",      "a.h",      "readme", "b.txt", "漢字.c",
                           "x.c",      "😀.c",      "\uE000.c", "ｶﾅ.c",   "a😀",    "a\uFF41",
                           "\uFF5E.c", "\u301C.c", "\u2235.c", "한.c"};
    const char* dirs[] = {"", "src/", "src/lib/", "doc/", "Src/", "😀/", "\uFF41/", "文書/"};
    const char* dates[] = {"99-01-01", "00-01-01", "24-05-01", "80-12-31"};
    const char* times[] = {"10:00:00", "09:59:59"};
    std::vector<Member> members;
    // The moduli 8, 16, 4 and 2 are the array lengths and must change with them: a larger one
    // reads past the end, a smaller one leaves values unused. With only 8 date and time pairs for
    // 400 members, about 50 share each pair.
    for (int i = 0; i < 400; ++i) {
        members.push_back({std::string(dirs[random() % 8]) + names[random() % 16],
                           dates[random() % 4], times[random() % 2]});
    }
    const auto entries = Entries(members);
    for (int kind = 0; kind <= 4; ++kind) {
        for (int direction = 0; direction <= 1; ++direction) {
            std::vector<const ArchiveEntry*> expected, actual;
            for (const ArchiveEntry& e : entries) {
                expected.push_back(&e);
            }
            // The copy is made before either sort, so both start from the same listing order.
            actual = expected;
            InsertionSort(expected, kind, direction);
            SortEntries(actual, kind, direction);
            // Pointers are compared, not texts, so two identical entries in swapped places also
            // fail.
            EXPECT_EQ(actual, expected) << "kind " << kind << " direction " << direction;
        }
    }
}

TEST(EntrySorter, ALargeListWithTiesSortsAsOneStableSort) {
    // Long enough to be sorted in parts and merged; every key ties with
    // many others, some only on the whole entry, in every part.
    std::mt19937 random(11);
    const char* names[] = {"a.c", "b.c", "a.h", "readme", "漢字.c", "ｶﾅ.c", "same-long-name.txt"};
    const char* dirs[] = {"", "src/", "doc/", "文書/"};
    const char* dates[] = {"99-01-01", "00-01-01", "24-05-01"};
    std::vector<Member> members;
    // There are 7 * 4 * 3 * 2 = 168 different members, so each occurs about 238 times and only
    // stability fixes the order among its copies.
    for (int i = 0; i < 40000; ++i) {
        members.push_back({std::string(dirs[random() % 4]) + names[random() % 7],
                           dates[random() % 3], i % 2 ? "10:00:00" : "09:59:59"});
    }
    const auto entries = Entries(members);
    for (int kind = 0; kind <= 3; ++kind) {
        for (int direction = 0; direction <= 1; ++direction) {
            std::vector<const ArchiveEntry*> expected, actual;
            for (const ArchiveEntry& e : entries) {
                expected.push_back(&e);
            }
            actual = expected;
            // The insertion sort would need up to about 800 million comparisons for 40000 lines,
            // so the standard stable sort supplies the expected order.
            std::stable_sort(expected.begin(), expected.end(),
                             [&](const ArchiveEntry* x, const ArchiveEntry* y) {
                                 const int c = CompareEntries(*x, *y, kind);
                                 return direction == Ascending ? c < 0 : c > 0;
                             });
            SortEntries(actual, kind, direction);
            EXPECT_TRUE(actual == expected) << "kind " << kind << " direction " << direction;
        }
    }
}

TEST(EntrySorter, DatesOutsideTheListingShapeStillSortAsText) {
    // Builds an entry straight from its fields, without the parser. The path repeats the date so
    // that SortedPaths shows which date landed where.
    auto entry = [](const char* date) {
        kiri::contents::EntryFields fields;
        fields.path = QString::fromLatin1(date);
        // The base name fills indexes 0 to 7 and the dot is at 8, which gives the length 8 and the
        // extension start 9 below.
        fields.name = QStringLiteral("A       .C  ");
        fields.baseLength = 8;
        fields.extensionStart = 9;
        fields.sizeText = QStringLiteral("      1");
        fields.ratio = QStringLiteral(" 50.0%");
        fields.date = QString::fromLatin1(date);
        fields.time = QStringLiteral("00:00:00");
        return ArchiveEntry(fields);
    };
    const std::vector<ArchiveEntry> entries = {entry("80/01/01"), entry("05-01-01"),
                                               entry("99-01-01"), entry("--------")};
    // Plain text order would put the dashes first, since '-' sorts below the digits, yet they are
    // expected after 05-01-01. The date with slashes still sorts as year 80, before 99.
    EXPECT_EQ(SortedPaths(entries, SortByDate, Ascending),
              (Paths{"80/01/01", "99-01-01", "05-01-01", "--------"}));
}

TEST(EntrySorter, ResortKeepsTheShownOrderForNoSort) {
    const auto entries = Entries({{"b.c"}, {"a.c"}});
    const std::vector<const ArchiveEntry*> shown = {&entries[0], &entries[1]};
    EXPECT_EQ(ResortShownEntries(shown, NoSort, Ascending), shown);
    EXPECT_EQ(ResortShownEntries(shown, SortByName, Ascending),
              (std::vector<const ArchiveEntry*>{&entries[1], &entries[0]}));
    // The arguments are two pairs of kind and direction; a difference in either half counts as a
    // change.
    EXPECT_FALSE(SortChoiceChanged(2, 0, 2, 0));
    EXPECT_TRUE(SortChoiceChanged(2, 0, 2, 1));
    EXPECT_TRUE(SortChoiceChanged(2, 0, 3, 0));
}

TEST(EntrySorter, SortsAHundredThousandEntries) {
    std::vector<Member> members;
    for (int i = 0; i < 100000; ++i) {
        // 7919 shares no factor with 100000, so n takes each value from 0 to 99999 once in
        // scrambled order; i = 13 gives 2947. The largest product, 791892081, fits a 32-bit int.
        const int n = (i * 7919) % 100000;
        char date[16];
        // Years run from 70 through 99 and on to 09, crossing both the century and the 79/80
        // boundary. Days stay within 1 to 28, and the eight characters fit the buffer.
        std::snprintf(date, sizeof date, "%02d-05-%02d", (n % 40 + 70) % 100, n % 28 + 1);
        members.push_back({"dir" + std::to_string(n % 100) + "/file" + std::to_string(n) + ".t" +
                               std::to_string(n % 10),
                           date});
    }
    std::vector<ArchiveEntry> entries = Entries(members);
    // Stops here on a wrong count, because the neighbour loop below would pass on an empty list
    // without checking anything.
    ASSERT_EQ(entries.size(), 100000u);
    for (int kind = 0; kind <= 3; ++kind) {
        std::vector<const ArchiveEntry*> lines;
        for (const ArchiveEntry& e : entries) {
            lines.push_back(&e);
        }
        SortEntries(lines, kind, Descending);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            // Checking neighbours is enough for a consistent comparison. Equal neighbours pass, so
            // the order of ties is not tested here.
            ASSERT_GE(CompareEntries(*lines[i - 1], *lines[i], kind), 0) << kind << " at " << i;
        }
    }
}
