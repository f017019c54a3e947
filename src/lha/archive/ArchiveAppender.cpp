#include "lha/archive/ArchiveAppender.h"

#include "lha/Error.h"
#include "lha/archive/AdditionWriter.h"
#include "lha/archive/DeferredDurability.h"
#include "lha/archive/FileHandle.h"
#include "lha/archive/MemberKey.h"
#include "lha/archive/UpdatePlan.h"
#include "lha/archive/UpdateTarget.h"

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace kiri::lha {

namespace {

// Headers of an append kept for the grown archive's index: beyond these
// many the next command reads the archive anew instead.
constexpr std::size_t headersKept = 4096;

} // namespace

ArchiveAppender::ArchiveAppender(const UpdateTarget& target, UpdatePlan& plan,
                                 AdditionWriter& writer, DeferredDurability* deferred)
    : target_(target), plan_(plan), writer_(writer), deferred_(deferred) {
}

void ArchiveAppender::commit(const std::shared_ptr<const FileHandle>& file, std::uint64_t marker,
                             std::uint8_t firstByte, bool walked) const {
    // An archive too large to index is walked from its file by the next
    // change: what it reads there must be all there is.
    if (deferred_ && !walked) {
        if (deferred_->holds(file)) {
            file->writeAt(marker, &firstByte, 1); // unreachable until the byte held is written
            return;
        }
        deferred_->commitHeld();
        deferred_->hold(file, marker, firstByte);
        return;
    }
    if (deferred_) {
        deferred_->commitHeld();
    }
    file->sync();
    file->writeAt(marker, &firstByte, 1);
    file->sync();
}

std::shared_ptr<const FileHandle> ArchiveAppender::openForAppend() const {
    // The descriptor the last append left with the index: the index matched
    // the stat() just taken, so it is this file, unchanged since.
    if (auto kept = target_.old->writableFile()) {
        return kept;
    }
    auto out = std::make_shared<const FileHandle>(::open(target_.path.c_str(), O_RDWR | O_CLOEXEC));
    if (!out->valid()) {
        target_.fail("cannot open for writing: " + errnoText(errno));
    }
    struct stat now {};
    if (::fstat(out->get(), &now) != 0 || now.st_ino != target_.status.st_ino ||
        now.st_size != target_.status.st_size) {
        target_.fail("changed while being updated");
    }
    return out;
}

ArchiveAppender::Appended ArchiveAppender::run(bool hashPaths) {
    const std::shared_ptr<const FileHandle> handle = openForAppend();
    const FileHandle& out = *handle;
    const std::uint64_t marker = target_.end;
    const auto originalSize = static_cast<std::uint64_t>(target_.status.st_size);
    const auto restore = [&] {
        // The end marker back first, in case the commit byte went out.
        const std::uint8_t endMarker = 0;
        if (marker < originalSize &&
            ::pwrite(out.get(), &endMarker, 1, static_cast<off_t>(marker)) != 1) {
            return;
        }
        if (::ftruncate(out.get(), static_cast<off_t>(originalSize)) != 0) {
            return;
        }
        ::fsync(out.get());
    };
    Appended appended;
    try {
        // Before the encoder: its workers are stopped before what they
        // encode goes.
        std::deque<PlannedAdd> window;
        ParallelAdd encoder(writer_.options(), writer_.settings());
        const struct stat noOutput {};
        const auto fresh = [&](std::deque<PlannedAdd>& w) { return plan_.nextNew(w, noOutput); };
        plan_.source().rewind();
        std::uint64_t pos = marker + 1;
        std::optional<std::uint8_t> firstByte;
        bool headersComplete = !hashPaths;
        bool markerWritten = false;
        for (writer_.fill(window, encoder, fresh); !window.empty();
             window.pop_front(), writer_.fill(window, encoder, fresh)) {
            const std::uint64_t at = firstByte ? pos : marker;
            // Each member built in memory goes out with an end marker
            // behind it, which the next member overwrites.
            auto written = writer_.write(encoder, out, at, window.front(), !firstByte, true);
            if (!written) {
                continue;
            }
            if (!firstByte) {
                firstByte = written->header[0];
            }
            pos = written->end;
            markerWritten = written->endMarkerAfter;
            if (hashPaths) {
                appended.hashes.push_back(hashOf(window.front().key));
            }
            if (headersComplete && appended.headers.size() < headersKept) {
                appended.headers.push_back({at, std::move(written->header)});
            } else {
                headersComplete = false;
                appended.headers.clear();
            }
        }
        if (!firstByte) {
            restore();
            return {};
        }
        // The file ends with this byte: it was no longer than the old end
        // marker, and everything after that marker has just been written.
        const std::uint8_t end = 0;
        if (!markerWritten) {
            out.writeAt(pos, &end, 1);
        }
        commit(handle, marker, *firstByte, hashPaths);
        appended.committed = true;
        appended.end = pos;
        appended.nowKnown = ::fstat(out.get(), &appended.now) == 0;
        appended.file = handle;
        if (!headersComplete) {
            appended.headers.clear();
        }
    } catch (const SourceFailedMidway& e) {
        restore();
        target_.fail(e.what());
    } catch (const std::system_error& e) {
        restore();
        target_.fail("cannot append: " + e.code().message());
    } catch (const ArchiveError& e) {
        restore();
        target_.fail(std::string("cannot append: ") + e.what());
    } catch (...) {
        restore(); // a progress callback that stops the run, for one
        throw;
    }
    return appended;
}

} // namespace kiri::lha
