#pragma once

#include "contents/ArchiveEntry.h"

#include <vector>

namespace kiri::contents {

// Sort kinds (Sort1) and directions (Sort2).
enum SortKind : int {
    SortByName = 0,
    SortByExtension = 1,
    SortByDate = 2,
    SortByDirectory = 3,
    NoSort = 4
};
enum SortDirection : int { Ascending = 0, Descending = 1 };

// Orders two entries by a kind's first key and tie-breaks (negative, 0, positive):
// name: the whole line; extension: extension, then base name; date: the
// date with its century (YY 80-99 is 19YY, 00-79 is 20YY) and the time, then
// base name, then extension; directory: the directory, then base name, then
// extension. Texts compare as their code page 932 bytes (Cp932Order),
// without case folding or locale.
int CompareEntries(const ArchiveEntry& a, const ArchiveEntry& b, int kind);

// Sorts in place by kind and direction (any direction but 0 is descending).
// Stable: entries with equal keys keep their order in both directions. A
// kind outside 0-3 leaves the order as it is.
void SortEntries(std::vector<const ArchiveEntry*>& entries, int kind, int direction);
void SortEntries(std::vector<ArchiveEntry>& entries, int kind, int direction);

// The new order of the shown entries after a sort command: sorted unless the
// kind is 4, else as shown.
std::vector<const ArchiveEntry*> ResortShownEntries(std::vector<const ArchiveEntry*> shown,
                                                    int kind, int direction);

// Whether the sort command must refill the list: the kind or the direction changed.
bool SortChoiceChanged(int oldKind, int oldDirection, int newKind, int newDirection);

} // namespace kiri::contents
