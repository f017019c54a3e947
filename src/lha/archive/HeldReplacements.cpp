/*
 * Queues replacements as plain strings and numbers, and builds the full PlannedAdd for one only
 * when next() moves it into the caller's window; sort() has to run after the last add() and before
 * the first next(), because next_ is a position in held_.
 */
#include "lha/archive/HeldReplacements.h"

#include "lha/archive/MemberKey.h"

#include <algorithm>

namespace kiri::lha {

void HeldReplacements::add(std::size_t replaces, std::string source, std::string archivePath,
                           std::uint64_t size) {
    held_.push_back({replaces, std::move(source), std::move(archivePath), size});
}

void HeldReplacements::sort() {
    std::sort(held_.begin(), held_.end(),
              [](const Held& a, const Held& b) { return a.replaces < b.replaces; });
}

bool HeldReplacements::next(std::deque<PlannedAdd>& window) {
    if (next_ == held_.size()) {
        return false;
    }
    const Held& held = held_[next_++];
    window.push_back({NewMember(held.source, held.archivePath), keyOf(held.archivePath),
                      held.replaces, held.size});
    return true;
}

} // namespace kiri::lha
