#pragma once

#include "lha/archive/ReplacementSource.h"

#include <cstddef>

namespace kiri::lha {

class UpdatePlan;

// Replacements too many to hold that came in their members' order when
// planned: taken from the addition source again while the archive is
// copied. One that would now go elsewhere in that order is left out (its
// member stays as it is).
class StreamedReplacements : public ReplacementSource {
public:
    explicit StreamedReplacements(UpdatePlan& plan) : plan_(plan) {}

    bool next(std::deque<PlannedAdd>& window) override;
    bool exhausted() const override { return done_; }
    bool readsSource() const override { return true; }

private:
    UpdatePlan& plan_;
    std::size_t from_ = 0; // the member after the last one replaced
    bool done_ = false;
};

} // namespace kiri::lha
