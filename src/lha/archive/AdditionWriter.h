#pragma once

#include "lha/Archive.h"
#include "lha/archive/MemberWriter.h"
#include "lha/archive/ParallelAdd.h"
#include "lha/archive/PlannedAdd.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace kiri::lha {

class AddPrefetch;
class FileHandle;
class UpdatePlan;

// Writes the new members of a change for the appender and the rewriter:
// each one from what the workers encoded, what was prefetched before the
// command, built in memory when small, or streamed; with the progress of
// the whole change.
class AdditionWriter {
public:
    // Gives the next file to write into a window; false at the end.
    using Next = std::function<bool(std::deque<PlannedAdd>&)>;

    AdditionWriter(UpdatePlan& plan, const WriteOptions& options,
                   const ParallelAdd::Settings& settings, const ProgressCallback& progress,
                   AddPrefetch* prefetched);

    // What the encoder of the new members is made with.
    const WriteOptions& options() const { return options_; }
    const ParallelAdd::Settings& settings() const { return settings_; }

    // Fills `window` ahead of the writer from `next`, handing each file to
    // `encoder`.
    void fill(std::deque<PlannedAdd>& window, ParallelAdd& encoder, const Next& next) const;
    // Writes one new member at `offset`; on a problem with its file records
    // the failure and returns nothing. With `endMarkerAfter`, a member built
    // in memory is written with an end marker after it in the same write
    // (Written::endMarkerAfter tells).
    std::optional<MemberWriter::Written> write(ParallelAdd& encoder, const FileHandle& out,
                                               std::uint64_t offset, const PlannedAdd& add,
                                               bool holdFirstByte, bool endMarkerAfter = false);

private:
    UpdatePlan& plan_;
    const WriteOptions& options_;
    const ParallelAdd::Settings& settings_;
    const ProgressCallback& progress_;
    AddPrefetch* prefetched_;
    std::uint64_t done_ = 0;
};

} // namespace kiri::lha
