#pragma once

#include "lha/archive/PlannedAdd.h"

#include <deque>

namespace kiri::lha {

// The files that replace old members, handed to the rewriter in the old
// members' order: HeldReplacements from a list made while planning,
// StreamedReplacements from the addition source read once more.
class ReplacementSource {
public:
    virtual ~ReplacementSource() = default;
    // The next replacement into `window`; false at the end.
    virtual bool next(std::deque<PlannedAdd>& window) = 0;
    // Whether every replacement has been given.
    virtual bool exhausted() const = 0;
    // Whether they are read from the addition source, which must then be
    // rewound before the new names are read from it.
    virtual bool readsSource() const = 0;
};

} // namespace kiri::lha
