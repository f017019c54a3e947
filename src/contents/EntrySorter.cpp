#include "contents/EntrySorter.h"

#include <algorithm>

namespace kiri::contents {

namespace {

// UTF-16 units ordered as their code points: surrogates (characters beyond
// U+FFFF) come after every unit of the basic plane.
char32_t CodePointOrder(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF ? unit + 0x10000u : unit;
}

int CompareText(QStringView a, QStringView b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y) {
            return CodePointOrder(x) < CodePointOrder(y) ? -1 : 1;
        }
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// "19" for YY 80-99, "20" for 00-79; dates that are not YY-... compare as
// they are, after the real ones.
int Century(QStringView date) {
    if (date.size() < 2 || !date[0].isDigit() || !date[1].isDigit()) {
        return 99;
    }
    return date[0].unicode() >= u'8' ? 19 : 20;
}

int CompareDates(const ArchiveEntry& a, const ArchiveEntry& b) {
    const int centuryA = Century(a.Date());
    const int centuryB = Century(b.Date());
    if (centuryA != centuryB) {
        return centuryA < centuryB ? -1 : 1;
    }
    if (const int c = CompareText(a.Date(), b.Date()); c != 0) {
        return c;
    }
    return CompareText(a.Time(), b.Time());
}

int CompareBaseThenExtension(const ArchiveEntry& a, const ArchiveEntry& b) {
    if (const int c = CompareText(a.BaseName(), b.BaseName()); c != 0) {
        return c;
    }
    return CompareText(a.Extension(), b.Extension());
}

template <typename Item, typename Access>
void StableSort(std::vector<Item>& items, int kind, int direction, Access access) {
    if (kind < SortByName || kind > SortByDirectory) {
        return;
    }
    const bool descending = direction != Ascending;
    std::stable_sort(items.begin(), items.end(), [&](const Item& x, const Item& y) {
        const int c = CompareEntries(access(x), access(y), kind);
        return descending ? c > 0 : c < 0;
    });
}

} // namespace

int CompareEntries(const ArchiveEntry& a, const ArchiveEntry& b, int kind) {
    switch (kind) {
    case SortByName:
        return CompareText(a.Line(), b.Line());
    case SortByExtension:
        if (const int c = CompareText(a.Extension(), b.Extension()); c != 0) {
            return c;
        }
        return CompareText(a.BaseName(), b.BaseName());
    case SortByDate:
        if (const int c = CompareDates(a, b); c != 0) {
            return c;
        }
        return CompareBaseThenExtension(a, b);
    case SortByDirectory:
        if (const int c = CompareText(a.Directory(), b.Directory()); c != 0) {
            return c;
        }
        return CompareBaseThenExtension(a, b);
    default:
        return 0;
    }
}

void SortEntries(std::vector<const ArchiveEntry*>& entries, int kind, int direction) {
    StableSort(entries, kind, direction,
               [](const ArchiveEntry* entry) -> const ArchiveEntry& { return *entry; });
}

void SortEntries(std::vector<ArchiveEntry>& entries, int kind, int direction) {
    StableSort(entries, kind, direction,
               [](const ArchiveEntry& entry) -> const ArchiveEntry& { return entry; });
}

std::vector<const ArchiveEntry*> ResortShownEntries(std::vector<const ArchiveEntry*> shown,
                                                    int kind, int direction) {
    if (kind != NoSort) {
        SortEntries(shown, kind, direction);
    }
    return shown;
}

bool SortChoiceChanged(int oldKind, int oldDirection, int newKind, int newDirection) {
    return oldKind != newKind || oldDirection != newDirection;
}

} // namespace kiri::contents
