#include "lha/archive/ArchiveRewriter.h"

#include "lha/Error.h"
#include "lha/archive/AdditionWriter.h"
#include "lha/archive/DeferredDurability.h"
#include "lha/archive/FileHandle.h"
#include "lha/archive/SiblingFiles.h"
#include "lha/archive/TemporaryFile.h"
#include "lha/archive/UpdatePlan.h"
#include "lha/archive/UpdateTarget.h"

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kiri::lha {

namespace fs = std::filesystem;

namespace {

// Writes at a position of the file that it moves on.
class HandleSink : public ByteSink {
public:
    HandleSink(const FileHandle& out, std::uint64_t offset) : out_(out), position_(offset) {}
    void write(const std::uint8_t* data, std::size_t size) override {
        out_.writeAt(position_, data, size);
        position_ += size;
    }
    std::uint64_t position() const { return position_; }

private:
    const FileHandle& out_;
    std::uint64_t position_;
};

// Copies old members kept one after another as one run of bytes, to `pos`
// of the new file, which it moves on.
class StoredRuns {
public:
    StoredRuns(const Archive& old, const FileHandle& out, std::uint64_t& pos)
        : old_(old), out_(out), pos_(pos) {}

    // The bytes [from, to) of the old archive are to be copied next.
    void copy(std::uint64_t from, std::uint64_t to) {
        if (runTo_ != from || runTo_ == runFrom_) {
            flush();
            runFrom_ = from;
        }
        runTo_ = to;
    }
    // Copies the run gathered so far.
    void flush() {
        if (runTo_ > runFrom_) {
            HandleSink sink(out_, pos_);
            old_.copyStored(runFrom_, runTo_ - runFrom_, sink);
            pos_ = sink.position();
        }
        runFrom_ = runTo_ = 0;
    }

private:
    const Archive& old_;
    const FileHandle& out_;
    std::uint64_t& pos_;
    std::uint64_t runFrom_ = 0, runTo_ = 0;
};

} // namespace

ArchiveRewriter::ArchiveRewriter(const UpdateTarget& target, UpdatePlan& plan,
                                 AdditionWriter& writer, DeferredDurability* deferred)
    : target_(target), plan_(plan), writer_(writer), deferred_(deferred) {
}

void ArchiveRewriter::run() {
    const fs::path& path = target_.path;
    const fs::path dir = path.parent_path();
    FileHandle directory(::open(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid()) {
        target_.fail("cannot open the directory " + dir.string() + ": " + errnoText(errno));
    }
    // Unnamed until complete where the file system allows: a kill leaves
    // nothing. Replacing the old archive takes a hidden name for the rename.
    TemporaryFile temporary = TemporaryFile::create(
        directory.get(), [&path] { return temporaryName(path); }, 0666);
    if (!temporary.valid()) {
        target_.fail("cannot create a new archive file in " + dir.string() + ": " +
                     errnoText(errno));
    }
    bool nameTaken = false;
    try {
        const Written written = writeMembers(temporary.handle());
        if (written.members == 0) {
            removeEmptyArchive(dir);
            return;
        }
        const UpdateResult& result = plan_.result();
        if (target_.old && result.addedCount == 0 && result.removed.empty()) {
            return; // every addition failed: leave the archive as it is
        }
        nameTaken = !commit(temporary, dir, written.end);
    } catch (const SourceFailedMidway& e) {
        target_.fail(e.what());
    } catch (const std::system_error& e) {
        target_.fail("cannot write the new archive: " + e.code().message());
    } catch (const ArchiveError& e) {
        target_.fail(e.what());
    }
    if (nameTaken) {
        target_.fail("another program created it meanwhile");
    }
}

ArchiveRewriter::Written ArchiveRewriter::writeMembers(const FileHandle& out) {
    const Archive* old = target_.old.get();
    // The new archive itself, which a tree being added may hold.
    struct stat output {};
    ::fstat(out.get(), &output);
    Written written;
    std::uint64_t& pos = written.end;
    // Replacements in the old members' order, then the new names, each a
    // window ahead; the windows go after the encoder, which stops its
    // workers first.
    std::deque<PlannedAdd> replacements, window;
    ParallelAdd encoder(writer_.options(), writer_.settings());
    ReplacementSource& replacing = plan_.replacements();
    const auto nextReplacement = [&](std::deque<PlannedAdd>& w) { return replacing.next(w); };
    const auto fresh = [&](std::deque<PlannedAdd>& w) { return plan_.nextNew(w, output); };
    // The encoder takes the jobs in writing order: every replacement before
    // the first new name.
    bool newNamesStarted = false;
    const auto topUp = [&] {
        writer_.fill(replacements, encoder, nextReplacement);
        if (!replacing.exhausted()) {
            return;
        }
        if (!newNamesStarted) {
            // The files again, now for the new names.
            newNamesStarted = true;
            if (replacing.readsSource()) {
                plan_.source().rewind();
            }
        }
        writer_.fill(window, encoder, fresh);
    };
    plan_.source().rewind();
    topUp();
    if (old) {
        StoredRuns runs(*old, out, pos);
        runs.copy(0, old->startOffset()); // a self-extractor's stub stays in front
        target_.members->forEach([&](std::size_t ordinal, std::uint64_t from, std::uint64_t to) {
            if (plan_.removed(ordinal)) {
                return;
            }
            if (!replacements.empty() && replacements.front().replaces == ordinal) {
                runs.flush();
                auto member = writer_.write(encoder, out, pos, replacements.front(), false);
                replacements.pop_front();
                topUp();
                if (member) {
                    pos = member->end;
                    ++written.members;
                    return;
                }
                // The new file cannot be stored: keep the old member.
            }
            runs.copy(from, to);
            ++written.members;
        });
        runs.flush();
    }
    for (topUp(); !window.empty(); window.pop_front(), topUp()) {
        if (auto member = writer_.write(encoder, out, pos, window.front(), false)) {
            pos = member->end;
            ++written.members;
        }
    }
    return written;
}

void ArchiveRewriter::removeEmptyArchive(const fs::path& dir) const {
    if (!target_.old) {
        return; // nothing was there: nothing is made
    }
    // Nothing left: an archive without members is no archive.
    if (::unlink(target_.path.c_str()) != 0) {
        target_.fail("cannot remove the empty archive: " + errnoText(errno));
    }
    syncDirectory(dir);
}

bool ArchiveRewriter::commit(TemporaryFile& temporary, const fs::path& dir,
                             std::uint64_t end) const {
    const FileHandle& out = temporary.handle();
    const bool replacing = target_.old != nullptr;
    const std::uint8_t marker = 0;
    out.writeAt(end, &marker, 1);
    if (::ftruncate(out.get(), static_cast<off_t>(end + 1)) != 0) {
        throw std::system_error(errno, std::generic_category(), "truncate");
    }
    if (replacing) {
        ::fchmod(out.get(), target_.status.st_mode & 07777);
    }
    out.sync();
    // A new archive takes its name only when it is still free.
    const int error = temporary.commit(target_.path.filename().string(), replacing);
    const bool nameTaken = error == EEXIST && !replacing;
    if (error != 0 && !nameTaken) {
        throw std::system_error(error, std::generic_category(), "rename");
    }
    if (deferred_) {
        deferred_->syncDirectoryLater(dir);
    } else {
        syncDirectory(dir);
    }
    return !nameTaken;
}

} // namespace kiri::lha
