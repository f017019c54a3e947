/*
 * Finds the old members a change concerns by walking the archive's headers, without holding every
 * path. wanted() reduces the change's paths to sorted hashes, walk() keeps the members whose hash
 * is among them, and find() answers from those alone, so it can miss a key that wanted() was not
 * given. forEach() walks the headers again and checks that the member count still agrees. The
 * object refers to the archive, which must outlive it.
 */
#include "lha/archive/WalkedMembers.h"

#include "lha/Error.h"
#include "lha/archive/MemberKey.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace kiri::lha {

std::vector<std::uint64_t> WalkedMembers::wanted(AdditionSource& additions,
                                                 const std::vector<std::string>& remove) {
    // Eight bytes a path: the members under none of them are passed over.
    std::vector<std::uint64_t> hashes;
    // This pass leaves the source at its end; the next reader has to rewind it, as the plan does.
    additions.rewind();
    while (const NewMember* add = additions.next()) {
        hashes.push_back(hashOf(keyOf(add->archivePath)));
    }
    for (const std::string& name : remove) {
        hashes.push_back(hashOf(keyOf(name)));
        hashes.push_back(hashOf(pathKey(name)));
    }
    // walk() looks hashes up by binary search, which needs them sorted.
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    return hashes;
}

WalkedMembers WalkedMembers::walk(const Archive& archive, const std::vector<std::uint64_t>& wanted,
                                  const std::vector<std::uint64_t>& removeAt) {
    WalkedMembers members(archive);
    const std::set<std::uint64_t> at(removeAt.begin(), removeAt.end());
    Archive::MemberWalk walk = archive.walk();
    while (const Member* m = walk.next()) {
        // next() has already counted the member it returns, so the first has ordinal 0.
        const std::size_t ordinal = walk.count() - 1;
        if (!at.empty() && at.count(m->headerOffset) != 0) {
            members.atOffsets_.push_back({ordinal, m->mtime, m->path});
        }
        const std::uint64_t hash = hashOf(pathKey(m->path));
        members.every_.push_back(hash);
        if (std::binary_search(wanted.begin(), wanted.end(), hash)) {
            // The offset is taken before the path is appended: with 3 bytes in paths_, a path of 5
            // gets offset 3 and length 5.
            members.candidates_.push_back(
                {hash, ordinal, m->mtime, members.paths_.size(), m->path.size()});
            members.paths_ += m->path;
        }
    }
    members.problems_ = walk.problems();
    members.count_ = walk.count();
    members.end_ = walk.position();
    std::sort(members.every_.begin(), members.every_.end());
    // Stable, so that members of one hash keep the archive's order, on which find() relies.
    std::stable_sort(members.candidates_.begin(), members.candidates_.end(),
                     [](const Candidate& a, const Candidate& b) { return a.hash < b.hash; });
    return members;
}

// With no candidates, find() returns nothing for any key, while the count still serves forEach().
WalkedMembers WalkedMembers::none(const Archive& archive, std::size_t count, std::uint64_t end) {
    WalkedMembers members(archive);
    members.count_ = count;
    members.end_ = end;
    return members;
}

std::optional<OldMembers::Found> WalkedMembers::find(const std::string& key) {
    const std::uint64_t hash = hashOf(key);
    // For hashes 5, 9, 9, 12 and a search for 9 this points at 12; the loop then tries the second
    // 9 before the first.
    auto it = std::upper_bound(candidates_.begin(), candidates_.end(), hash,
                               [](std::uint64_t h, const Candidate& c) { return h < c.hash; });
    // The last member of the path: candidates of one hash are in the
    // members' order.
    while (it != candidates_.begin() && std::prev(it)->hash == hash) {
        --it;
        // Different paths can share a hash, so the key itself decides.
        if (pathKey(pathOf(*it)) == key) {
            return Found{it->ordinal, it->mtime, pathOf(*it)};
        }
    }
    return std::nullopt;
}

void WalkedMembers::forEach(const Visit& visit) const {
    Archive::MemberWalk walk = archive_.walk();
    std::uint64_t from = walk.position();
    while (walk.skip()) {
        // Tested before the visit, so that no ordinal beyond the planned count is handed out.
        if (walk.count() > count_) {
            throw ArchiveError("changed while being updated");
        }
        visit(walk.count() - 1, from, walk.position());
        from = walk.position();
    }
    // Catches an archive that now ends early or has fewer members; the visits have been made by
    // then.
    if (!walk.problems().empty() || walk.count() != count_) {
        throw ArchiveError("changed while being updated");
    }
}

} // namespace kiri::lha
