#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kiri::lha {

// The members of the archive a change is made to, as its plan asks them:
// the member of a path, those at given header offsets, and each one in
// order with its extent for the copy. IndexedMembers answers from the
// index; WalkedMembers from one walk over the headers, keeping only the
// members whose path an addition may have (see UpdatePlan.h).
class OldMembers {
public:
    // A member found: its number, time and path.
    struct Found {
        std::size_t ordinal = 0;
        std::int64_t mtime = 0;
        std::string path;
    };
    // Visits a member: its number, its header's offset, the end of its data.
    using Visit = std::function<void(std::size_t, std::uint64_t, std::uint64_t)>;

    virtual ~OldMembers() = default;
    // The last member whose path's key is `key`.
    virtual std::optional<Found> find(const std::string& key) = 0;
    // The members whose header is at one of the offsets asked, in order.
    virtual const std::vector<Found>& atOffsets() const = 0;
    virtual std::size_t count() const = 0;
    // Where the members end: the end marker's offset.
    virtual std::uint64_t end() const = 0;
    // Each member in order; throws ArchiveError when the file no longer
    // holds the members planned with.
    virtual void forEach(const Visit& visit) const = 0;
};

} // namespace kiri::lha
