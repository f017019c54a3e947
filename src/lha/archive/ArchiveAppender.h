#pragma once

#include "lha/Archive.h"
#include "lha/archive/ParallelAdd.h"

#include <cstdint>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace kiri::lha {

class AdditionWriter;
class DeferredDurability;
class FileHandle;
class UpdatePlan;
struct UpdateTarget;

// Appends the new names of a plan in place: the members are written after
// the end marker, which stays where it was, so that until the commit the
// file still reads as the old archive with some junk after it; after an
// fsync one write puts the first new header's first byte over the marker,
// and a second fsync makes it durable. With the flushes deferred
// (DeferredDurability) the commit byte of the first append is held there
// instead, and later appends to the same file commit over their own marker
// behind it, with no flush. On any failure the new bytes are cut off and
// the marker put back.
class ArchiveAppender {
public:
    // What a committed append leaves for the next command.
    struct Appended {
        bool committed = false;
        std::uint64_t end = 0; // the new end marker's offset
        struct stat now {};    // the file after the commit
        bool nowKnown = false; // `now` was taken
        // The hashes of the new members' paths, when `hashPaths` was asked.
        std::vector<std::uint64_t> hashes;
        // Every header written, for the grown archive's index; empty when
        // there were too many to keep or the old archive was not indexed.
        std::vector<Archive::WrittenHeader> headers;
        std::shared_ptr<const FileHandle> file; // the descriptor written through
    };

    // `deferred`: null, or where the flushes are deferred to.
    ArchiveAppender(const UpdateTarget& target, UpdatePlan& plan, AdditionWriter& writer,
                    DeferredDurability* deferred);

    // `hashPaths`: the old archive was walked, not indexed.
    Appended run(bool hashPaths);

private:
    std::shared_ptr<const FileHandle> openForAppend() const;
    // Makes the members written after `marker` reachable by `firstByte`,
    // now and durably, or as the flushes deferred allow.
    void commit(const std::shared_ptr<const FileHandle>& file, std::uint64_t marker,
                std::uint8_t firstByte, bool walked) const;

    const UpdateTarget& target_;
    UpdatePlan& plan_;
    AdditionWriter& writer_;
    DeferredDurability* deferred_;
};

} // namespace kiri::lha
