#include "contents/EntrySorter.h"

#include "contents/Cp932Order.h"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

namespace kiri::contents {

namespace {

int CompareText(QStringView a, QStringView b) {
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    // Lines that tie on their sort key share long runs (the same name, size
    // and date in another directory): skip equal runs four units at a time.
    qsizetype i = 0;
    for (; i + 4 <= common; i += 4) {
        std::uint64_t wordA = 0;
        std::uint64_t wordB = 0;
        std::memcpy(&wordA, x + i, sizeof wordA);
        std::memcpy(&wordB, y + i, sizeof wordB);
        if (wordA != wordB) {
            break;
        }
    }
    for (; i < common; ++i) {
        if (x[i] == y[i]) {
            continue;
        }
        // Two characters may share one code (the code page's duplicates).
        const std::uint32_t weightA = Cp932Order::Weight(x[i]);
        const std::uint32_t weightB = Cp932Order::Weight(y[i]);
        if (weightA != weightB) {
            return weightA < weightB ? -1 : 1;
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

// A key that orders like the kind's keys wherever two keys differ (equal
// keys fall back to the full comparison), so that most comparisons of a
// large sort touch only this array and not the lines.
struct SortKey {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    auto operator<=>(const SortKey&) const = default;
};

// Four UTF-16 units from `from`, zero-padded, by their code page 932 codes;
// every character without one is 0xFFFF, after all codes, and the full
// comparison orders those among themselves.
std::uint64_t Units(QStringView text, qsizetype from) {
    std::uint64_t key = 0;
    for (qsizetype i = from; i < from + 4; ++i) {
        std::uint64_t unit = 0;
        if (i < text.size()) {
            unit = Cp932Order::KeyWeight(text[i].unicode());
        }
        key = key << 16 | unit;
    }
    return key;
}

SortKey TextKey(QStringView text) {
    return {Units(text, 0), Units(text, 4)};
}

// Extension, then base name: the base only counts when the extension fits
// the first half whole; a longer extension orders after any base.
SortKey ExtensionKey(const ArchiveEntry& entry) {
    const QStringView extension = entry.Extension();
    if (extension.size() > 4) {
        return {Units(extension, 0), UINT64_MAX};
    }
    return {Units(extension, 0), Units(entry.BaseName(), 0)};
}

int Digits(QStringView text, qsizetype at) {
    const char16_t a = text[at].unicode();
    const char16_t b = text[at + 1].unicode();
    if (a < u'0' || a > u'9' || b < u'0' || b > u'9') {
        return -1;
    }
    return (a - u'0') * 10 + (b - u'0');
}

bool HasDigitShape(QStringView text, char16_t separator) {
    return text.size() == 8 && text[2] == separator && text[5] == separator &&
           Digits(text, 0) >= 0 && Digits(text, 3) >= 0 && Digits(text, 6) >= 0;
}

// CCYYMMDDhhmmss as a number, for a date and time in the listing's shape.
std::optional<std::uint64_t> DateKey(const ArchiveEntry& entry) {
    const QStringView date = entry.Date();
    const QStringView time = entry.Time();
    if (!HasDigitShape(date, u'-') || !HasDigitShape(time, u':')) {
        return std::nullopt;
    }
    std::uint64_t key = static_cast<std::uint64_t>(Century(date));
    for (const QStringView text : {date, time}) {
        for (const qsizetype at : {0, 3, 6}) {
            key = key * 100 + static_cast<std::uint64_t>(Digits(text, at));
        }
    }
    return key;
}

// The key of an entry by a kind; none for a date the numeric key cannot
// order (then the full comparison decides for every entry).
std::optional<SortKey> KeyOf(const ArchiveEntry& entry, int kind) {
    switch (kind) {
    case SortByName:
        return TextKey(entry.Line());
    case SortByExtension:
        return ExtensionKey(entry);
    case SortByDate:
        if (const auto key = DateKey(entry)) {
            return SortKey{*key, Units(entry.BaseName(), 0)};
        }
        return std::nullopt;
    default:
        return TextKey(entry.Directory());
    }
}

// How many parts to sort `count` items in: one for a short list, where a
// thread costs more than it saves.
std::size_t SortParts(std::size_t count) {
    constexpr std::size_t itemsPerPart = 8192;
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(count / itemsPerPart, 1, std::min<std::size_t>(cores, 8));
}

// A stable sort in parts: each part made by `prepare(from, to)` and sorted
// on a thread of its own, then neighbouring parts merged, a level at a time,
// the earlier part's items first among equals. False, with the items left
// unsorted, when `prepare` could not make some part.
template <typename Item, typename Prepare, typename Less>
bool StableSortInParts(std::vector<Item>& items, Prepare prepare, Less less) {
    const std::size_t parts = SortParts(items.size());
    std::vector<std::size_t> bounds(parts + 1);
    for (std::size_t part = 0; part <= parts; ++part) {
        bounds[part] = items.size() * part / parts;
    }
    const auto at = [&](std::size_t part) {
        return items.begin() + static_cast<std::ptrdiff_t>(bounds[std::min(part, parts)]);
    };
    std::vector<char> prepared(parts, 0);
    const auto sortPart = [&](std::size_t part) {
        prepared[part] = prepare(bounds[part], bounds[part + 1]);
        if (prepared[part]) {
            std::stable_sort(at(part), at(part + 1), less);
        }
    };
    {
        std::vector<std::jthread> threads;
        for (std::size_t part = 1; part < parts; ++part) {
            threads.emplace_back(sortPart, part);
        }
        sortPart(0);
    }
    if (std::find(prepared.begin(), prepared.end(), 0) != prepared.end()) {
        return false;
    }
    for (std::size_t width = 1; width < parts; width *= 2) {
        std::vector<std::jthread> threads;
        for (std::size_t part = 0; part + width < parts; part += 2 * width) {
            threads.emplace_back([&, part, width] {
                std::inplace_merge(at(part), at(part + width), at(part + 2 * width), less);
            });
        }
    }
    return true;
}

// Sorts the indices of `entries` by kind and direction, stable.
template <typename At>
std::vector<std::size_t> SortedOrder(std::size_t count, At at, int kind, bool descending) {
    struct Keyed {
        SortKey key;
        std::size_t index;
    };
    const auto byEntries = [&](const Keyed& x, const Keyed& y) {
        const int c = CompareEntries(at(x.index), at(y.index), kind);
        return descending ? c > 0 : c < 0;
    };
    const auto byKeys = [&](const Keyed& x, const Keyed& y) {
        return descending ? y.key < x.key : x.key < y.key;
    };
    std::vector<Keyed> keyed(count);
    const auto keyPart = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const std::optional<SortKey> key = KeyOf(at(i), kind);
            if (!key) {
                return false;
            }
            keyed[i] = {*key, i};
        }
        return true;
    };
    // By the keys first, then each run of equal keys by the whole entries:
    // the same order as one sort comparing both, but the entries of a run
    // (one name in many directories, say) are read while they are in cache.
    // Both steps share the work out among threads: the first in parts that
    // are merged, the second by runs, which are independent.
    if (!StableSortInParts(keyed, keyPart, byKeys)) {
        // Without keys every entry ties: one run, in the order given.
        for (std::size_t i = 0; i < count; ++i) {
            keyed[i] = {SortKey{}, i};
        }
    }
    const auto sortRuns = [&](auto from, auto to) {
        for (auto run = from; run != to;) {
            const auto runEnd =
                std::find_if(run + 1, to, [&](const Keyed& k) { return k.key != run->key; });
            if (runEnd - run > 1) {
                std::stable_sort(run, runEnd, byEntries);
            }
            run = runEnd;
        }
    };
    // Each share ends where a run ends.
    const std::size_t shares = SortParts(count);
    std::vector<typename std::vector<Keyed>::iterator> bounds{keyed.begin()};
    for (std::size_t share = 1; share < shares; ++share) {
        auto end = std::max(bounds.back(),
                            keyed.begin() + static_cast<std::ptrdiff_t>(count * share / shares));
        while (end != keyed.begin() && end != keyed.end() && end->key == (end - 1)->key) {
            ++end;
        }
        bounds.push_back(end);
    }
    bounds.push_back(keyed.end());
    {
        std::vector<std::jthread> threads;
        for (std::size_t share = 1; share + 1 < bounds.size(); ++share) {
            threads.emplace_back([&, share] { sortRuns(bounds[share], bounds[share + 1]); });
        }
        sortRuns(bounds[0], bounds[1]);
    }
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) {
        order[i] = keyed[i].index;
    }
    return order;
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
    if (kind < SortByName || kind > SortByDirectory) {
        return;
    }
    const auto order = SortedOrder(
        entries.size(), [&](std::size_t i) -> const ArchiveEntry& { return *entries[i]; }, kind,
        direction != Ascending);
    std::vector<const ArchiveEntry*> sorted(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        sorted[i] = entries[order[i]];
    }
    entries = std::move(sorted);
}

void SortEntries(std::vector<ArchiveEntry>& entries, int kind, int direction) {
    if (kind < SortByName || kind > SortByDirectory) {
        return;
    }
    const auto order = SortedOrder(
        entries.size(), [&](std::size_t i) -> const ArchiveEntry& { return entries[i]; }, kind,
        direction != Ascending);
    std::vector<ArchiveEntry> sorted;
    sorted.reserve(entries.size());
    for (std::size_t index : order) {
        sorted.push_back(std::move(entries[index]));
    }
    entries = std::move(sorted);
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
