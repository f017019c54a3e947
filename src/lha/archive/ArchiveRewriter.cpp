#include "lha/archive/ArchiveRewriter.h"

#include "lha/Error.h"
#include "lha/archive/AdditionWriter.h"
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

} // namespace

ArchiveRewriter::ArchiveRewriter(const UpdateTarget& target, UpdatePlan& plan,
                                 AdditionWriter& writer)
    : target_(target), plan_(plan), writer_(writer) {
}

void ArchiveRewriter::run() {
    const fs::path& path = target_.path;
    const Archive* old = target_.old.get();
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
    const FileHandle& out = temporary.handle();
    struct stat output {};
    ::fstat(out.get(), &output);
    std::size_t kept = 0;
    bool nameTaken = false;
    try {
        std::uint64_t pos = 0;
        // Replacements in the old members' order, then the new names, each
        // a window ahead; the windows go after the encoder, which stops
        // its workers first.
        std::deque<PlannedAdd> replacements, window;
        ParallelAdd encoder(writer_.options(), writer_.settings());
        ReplacementSource& replacing = plan_.replacements();
        const auto nextReplacement = [&](std::deque<PlannedAdd>& w) { return replacing.next(w); };
        const auto fresh = [&](std::deque<PlannedAdd>& w) { return plan_.nextNew(w, output); };
        // The encoder takes the jobs in writing order: every replacement
        // before the first new name.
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
        // Members kept one after another are copied as one run of bytes.
        std::uint64_t runFrom = 0, runTo = 0;
        const auto flush = [&] {
            if (runTo > runFrom) {
                HandleSink sink(out, pos);
                old->copyStored(runFrom, runTo - runFrom, sink);
                pos = sink.position();
            }
            runFrom = runTo = 0;
        };
        const auto copy = [&](std::uint64_t from, std::uint64_t to) {
            if (runTo != from || runTo == runFrom) {
                flush();
                runFrom = from;
            }
            runTo = to;
        };
        if (old) {
            copy(0, old->startOffset()); // a self-extractor's stub stays in front
            target_.members->forEach([&](std::size_t ordinal, std::uint64_t from,
                                         std::uint64_t to) {
                if (plan_.removed(ordinal)) {
                    return;
                }
                if (!replacements.empty() && replacements.front().replaces == ordinal) {
                    flush();
                    auto written = writer_.write(encoder, out, pos, replacements.front(), false);
                    replacements.pop_front();
                    topUp();
                    if (written) {
                        pos = written->end;
                        ++kept;
                        return;
                    }
                    // The new file cannot be stored: keep the old member.
                }
                copy(from, to);
                ++kept;
            });
            flush();
        }
        for (topUp(); !window.empty(); window.pop_front(), topUp()) {
            if (auto written = writer_.write(encoder, out, pos, window.front(), false)) {
                pos = written->end;
                ++kept;
            }
        }
        if (kept == 0) {
            if (old) {
                // Nothing left: an archive without members is no archive.
                if (::unlink(path.c_str()) != 0) {
                    target_.fail("cannot remove the empty archive: " + errnoText(errno));
                }
                syncDirectory(dir);
            }
            return;
        }
        const UpdateResult& result = plan_.result();
        if (old && result.addedCount == 0 && result.removed.empty()) {
            return; // every addition failed: leave the archive as it is
        }
        const std::uint8_t end = 0;
        out.writeAt(pos, &end, 1);
        if (::ftruncate(out.get(), static_cast<off_t>(pos + 1)) != 0) {
            throw std::system_error(errno, std::generic_category(), "truncate");
        }
        if (old) {
            ::fchmod(out.get(), target_.status.st_mode & 07777);
        }
        out.sync();
        // A new archive takes its name only when it is still free.
        const int error = temporary.commit(path.filename().string(), old != nullptr);
        nameTaken = error == EEXIST && !old;
        if (error != 0 && !nameTaken) {
            throw std::system_error(error, std::generic_category(), "rename");
        }
        syncDirectory(dir);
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

} // namespace kiri::lha
