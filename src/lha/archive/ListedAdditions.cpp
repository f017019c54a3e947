#include "lha/archive/ListedAdditions.h"

#include "lha/archive/MemberKey.h"

#include <map>
#include <string>

namespace kiri::lha {

ListedAdditions::ListedAdditions(const std::vector<NewMember>& list) : list_(list) {
    // Each path's place in order_, which the later file of it takes.
    std::map<std::string, std::size_t> place;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto [it, fresh] = place.try_emplace(keyOf(list[i].archivePath), order_.size());
        if (fresh) {
            order_.push_back(i);
        } else {
            order_[it->second] = i;
        }
    }
}

const NewMember* ListedAdditions::next() {
    return next_ < order_.size() ? &list_[order_[next_++]] : nullptr;
}

} // namespace kiri::lha
