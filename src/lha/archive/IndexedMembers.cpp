/*
 * Finds old members by path key, by header offset or by walking them all, with the archive's
 * member list as the source. Offsets are resolved once, in the constructor, while paths are
 * resolved on demand in find(). The request is held by reference, so it must outlive this object.
 */
#include "lha/archive/IndexedMembers.h"

#include "lha/archive/MemberKey.h"

#include <set>

namespace kiri::lha {

IndexedMembers::IndexedMembers(std::shared_ptr<const Archive> archive, const UpdateRequest& request)
    : archive_(std::move(archive)), request_(request) {
    if (request.removeAt.empty()) {
        return;
    }
    const std::set<std::uint64_t> at(request.removeAt.begin(), request.removeAt.end());
    const MemberList& members = archive_->memberList();
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Member m = members[i];
        // Matches are collected in member order, not the request's order, and an offset asked for
        // twice still gives one entry.
        if (at.count(m.headerOffset) != 0) {
            atOffsets_.push_back({i, m.mtime, m.path});
        }
    }
}

std::optional<OldMembers::Found> IndexedMembers::find(const std::string& key) {
    std::optional<std::size_t> hit;
    // The caller's tables return a number into the list they were built from, so they are used
    // only when that is this very archive.
    if (request_.findPath && request_.indexed == archive_) {
        hit = request_.findPath(key);
    } else {
        if (!mapped_) {
            const MemberList& members = archive_->memberList();
            for (std::size_t i = 0; i < members.size(); ++i) {
                // When two members share a key the later one overwrites the earlier, so find()
                // returns the last.
                byPath_[pathKey(std::string(members.path(i)))] = i;
            }
            mapped_ = true;
        }
        if (const auto it = byPath_.find(key); it != byPath_.end()) {
            hit = it->second;
        }
    }
    if (!hit) {
        return std::nullopt;
    }
    const Member m = archive_->memberList()[*hit];
    return Found{*hit, m.mtime, m.path};
}

void IndexedMembers::forEach(const Visit& visit) const {
    const MemberList& members = archive_->memberList();
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Member m = members[i];
        visit(i, m.headerOffset, m.dataOffset + m.compressedSize);
    }
}

} // namespace kiri::lha
