#pragma once

#include "lha/Archive.h"
#include "lha/archive/OldMembers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kiri::lha {

// The old members of an archive too large to index, from one walk over its
// headers: kept are only those whose path's hash is among the hashes
// wanted (the additions' and removals' paths), so that what is held grows
// with the change, not with the archive. The walk also gives the hash of
// every member's path, for the LastWalk of the next change.
class WalkedMembers : public OldMembers {
public:
    // The hashes of the paths that `additions` and `remove` name, sorted.
    static std::vector<std::uint64_t> wanted(AdditionSource& additions,
                                             const std::vector<std::string>& remove);
    // Walks `archive` (unindexed) once; `removeAt`: header offsets of
    // members to find as well.
    static WalkedMembers walk(const Archive& archive, const std::vector<std::uint64_t>& wanted,
                              const std::vector<std::uint64_t>& removeAt);
    // An archive of `count` members ending at `end` none of whose paths is
    // wanted, as the last walk tells without walking it again.
    static WalkedMembers none(const Archive& archive, std::size_t count, std::uint64_t end);

    std::optional<Found> find(const std::string& key) override;
    const std::vector<Found>& atOffsets() const override { return atOffsets_; }
    std::size_t count() const override { return count_; }
    std::uint64_t end() const override { return end_; }
    void forEach(const Visit& visit) const override;

    // What ended the walk early: the archive is damaged.
    const std::vector<std::string>& problems() const { return problems_; }
    // The hashes of every member's path, sorted, taken out.
    std::vector<std::uint64_t> takeHashes() { return std::move(every_); }

private:
    explicit WalkedMembers(const Archive& archive) : archive_(archive) {}

    // A member whose path an addition may have (ordered by hash, then member).
    struct Candidate {
        std::uint64_t hash = 0;
        std::size_t ordinal = 0;
        std::int64_t mtime = 0;
        std::size_t pathAt = 0, pathLength = 0; // the member path in paths_
    };
    std::string pathOf(const Candidate& c) const { return paths_.substr(c.pathAt, c.pathLength); }

    const Archive& archive_;
    std::vector<Candidate> candidates_;
    std::string paths_;
    std::vector<Found> atOffsets_;
    std::vector<std::uint64_t> every_;
    std::vector<std::string> problems_;
    std::size_t count_ = 0;
    std::uint64_t end_ = 0;
};

} // namespace kiri::lha
