#pragma once

#include "lha/Archive.h"
#include "lha/archive/ParallelAdd.h"

namespace kiri::lha {

class AdditionWriter;
class UpdatePlan;
struct UpdateTarget;

// Writes the planned archive as a new file beside the old one: the members
// kept are copied byte for byte (runs of them as one copy), a replacement
// takes its member's place, the new names follow. After an fsync the file
// is renamed over the old archive; on any failure it is removed and the old
// archive stays as it was. With no member left, the archive is removed.
class ArchiveRewriter {
public:
    ArchiveRewriter(const UpdateTarget& target, UpdatePlan& plan, AdditionWriter& writer);

    void run();

private:
    const UpdateTarget& target_;
    UpdatePlan& plan_;
    AdditionWriter& writer_;
};

} // namespace kiri::lha
