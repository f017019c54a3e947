#pragma once

#include "lha/Archive.h"
#include "lha/archive/ParallelAdd.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace kiri::lha {

class AdditionWriter;
class DeferredDurability;
class FileHandle;
class TemporaryFile;
class UpdatePlan;
struct UpdateTarget;

// Writes the planned archive as a new file beside the old one: the members
// kept are copied byte for byte (runs of them as one copy), a replacement
// takes its member's place, the new names follow. After an fsync the file
// is renamed over the old archive; on any failure it is removed and the old
// archive stays as it was. With no member left, the archive is removed.
// With the flushes deferred (DeferredDurability), the rename is made durable
// at their end; the new file's data still are before it takes the name.
class ArchiveRewriter {
public:
    // `deferred`: null, or where the flushes are deferred to.
    ArchiveRewriter(const UpdateTarget& target, UpdatePlan& plan, AdditionWriter& writer,
                    DeferredDurability* deferred);

    void run();

private:
    struct Written {
        std::size_t members = 0; // kept, replaced and added
        std::uint64_t end = 0;   // where the end marker goes
    };
    // Writes the new archive's members into `out`.
    Written writeMembers(const FileHandle& out);
    // For a change that left no member: the old archive goes.
    void removeEmptyArchive(const std::filesystem::path& dir) const;
    // Ends the new archive at `end`, makes it durable and gives it the
    // archive's name; false when a new archive found its name taken.
    bool commit(TemporaryFile& temporary, const std::filesystem::path& dir,
                std::uint64_t end) const;

    const UpdateTarget& target_;
    UpdatePlan& plan_;
    AdditionWriter& writer_;
    DeferredDurability* deferred_;
};

} // namespace kiri::lha
