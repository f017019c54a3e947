#include "lha/archive/AdditionWriter.h"

#include "lha/Error.h"
#include "lha/archive/AddPrefetch.h"
#include "lha/archive/UpdatePlan.h"

#include <algorithm>
#include <vector>

namespace kiri::lha {

namespace {

// Members up to this size that no worker encoded are built in memory by the
// writer (a larger one is streamed, and encoded on several threads).
constexpr std::uint64_t inMemoryLimit = 128 * 1024;

// Additions planned and not yet written, a window ahead of the writer, so
// that the encoders have work while what is held stays bounded.
constexpr std::size_t additionsAhead = 1024;

} // namespace

AdditionWriter::AdditionWriter(UpdatePlan& plan, const WriteOptions& options,
                               const ParallelAdd::Settings& settings,
                               const ProgressCallback& progress, AddPrefetch* prefetched)
    : plan_(plan), options_(options), settings_(settings), progress_(progress),
      prefetched_(prefetched) {
}

void AdditionWriter::fill(std::deque<PlannedAdd>& window, ParallelAdd& encoder,
                          const Next& next) const {
    // Topped up by halves, so that the workers are woken once for many.
    if (window.size() > additionsAhead / 2) {
        return;
    }
    std::vector<ParallelAdd::Job> jobs;
    while (window.size() < additionsAhead && next(window)) {
        jobs.push_back({&window.back().member, window.back().size});
    }
    encoder.push(jobs);
}

std::optional<MemberWriter::Written>
AdditionWriter::write(ParallelAdd& encoder, const FileHandle& out, std::uint64_t offset,
                      const PlannedAdd& add, bool holdFirstByte, bool endMarkerAfter) {
    const std::uint64_t total = plan_.totalBytes();
    const auto progress = [&](std::uint64_t bytes) {
        done_ += bytes;
        if (progress_) {
            progress_(std::min(done_, total), total, add.member.archivePath);
        }
    };
    try {
        std::optional<MemberWriter::Encoded> encoded = encoder.take(add.member);
        if (!encoded && prefetched_ && add.member.status && S_ISREG(add.member.status->st_mode) &&
            add.size <= AddPrefetch::sizeLimit) {
            // Read and encoded ahead of this command, and unchanged since.
            if (auto data =
                    prefetched_->take(add.member.source, *add.member.status, options_.method)) {
                encoded = MemberWriter::assemble(add.member, options_, *add.member.status,
                                                 std::move(*data));
            }
        }
        if (!encoded && add.size <= inMemoryLimit) {
            // Small enough to build in memory and write in one go.
            encoded = MemberWriter::encode(add.member, options_, inMemoryLimit);
        }
        MemberWriter::Written written;
        if (encoded) {
            const std::uint64_t read = encoded->sourceBytes;
            written = MemberWriter::place(out, offset, std::move(*encoded), holdFirstByte,
                                          endMarkerAfter);
            if (read > 0) {
                progress(read);
            }
        } else {
            written =
                MemberWriter::write(out, offset, add.member, options_, holdFirstByte, progress);
        }
        plan_.told(written.path,
                   add.replaces ? UpdateRequest::Told::Replaced : UpdateRequest::Told::Added);
        return written;
    } catch (const SourceFailedMidway&) {
        throw; // undoes the whole change
    } catch (const MemberError& e) {
        plan_.failed(e.what());
        return std::nullopt;
    }
}

} // namespace kiri::lha
