/*
 * Passes on the plan's replacements only while their member numbers strictly rise.
 */
#include "lha/archive/StreamedReplacements.h"

#include "lha/archive/UpdatePlan.h"

namespace kiri::lha {

bool StreamedReplacements::next(std::deque<PlannedAdd>& window) {
    while (auto p = plan_.nextOfKind(UpdatePlan::Kind::Replaces)) {
        if (*p->replaces < from_) {
            continue;
        }
        // After member 5 only 6 or later passes, so a repeat is skipped too.
        from_ = *p->replaces + 1;
        window.push_back(std::move(*p));
        return true;
    }
    done_ = true;
    return false;
}

} // namespace kiri::lha
