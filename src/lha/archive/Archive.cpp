// The archive index: one walk over the headers from the first member to the
// end marker, kept with the open file so that members can be decoded later
// even if the file is replaced meanwhile.
#include "lha/Archive.h"

#include "lha/Error.h"
#include "lha/archive/FileHandle.h"
#include "lha/archive/FileIdentity.h"
#include "lha/archive/FileReader.h"
#include "lha/archive/KeptArchives.h"
#include "lha/archive/MacBinary.h"
#include "lha/archive/RangeSource.h"
#include "lha/codec/Crc16.h"
#include "lha/codec/Decoder.h"
#include "lha/format/HeaderReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <system_error>

namespace kiri::lha {

namespace fs = std::filesystem;

namespace {

// Self-extractors put the archive after a stub of up to ~66 KiB; scan well
// past that for the first position that passes the header checks.
constexpr std::size_t scanLimit = 512 * 1024;
constexpr std::size_t chunkSize = 64 * 1024;
constexpr std::string_view amigaSfxMarker = "LhASFX V1.2,";

std::string offsetText(std::uint64_t offset) {
    return "offset " + std::to_string(offset);
}

// For these methods the member's data are the file's own bytes. extract() therefore expects both
// sizes to agree, padding aside.
bool isStored(std::string_view method) {
    return method == "-lh0-" || method == "-lz4-" || method == "-pm0-";
}

// Reads a stored member as it is.
class StoredDecoder : public Decoder {
public:
    // Keeps a reference only: the source must outlive the decoder.
    explicit StoredDecoder(ByteSource& in) : in_(in) {}
    std::size_t read(std::uint8_t* out, std::size_t size) override { return in_.read(out, size); }

private:
    ByteSource& in_;
};

// Discards what it is given.
class NullSink : public ByteSink {
public:
    // Nothing needs to be done here for a test, since extract() checks lengths and CRC before the
    // bytes reach any sink or after the last of them.
    void write(const std::uint8_t*, std::size_t) override {}
};

// PMarc pads its stored data to 128-byte records: the padding follows the
// file's bytes and may be counted by the CRC.
bool isPadded(const Member& member) {
    // With 1000 bytes stored as 1024, the 24 left over are padding; a surplus of 128 or more is
    // not. The larger-than test comes first, so that the unsigned subtraction cannot wrap.
    return member.method == "-pm0-" && member.compressedSize > member.originalSize &&
           member.compressedSize - member.originalSize < 128;
}

// The decoder of a member's data read from `source`; null for an unknown method.
std::unique_ptr<Decoder> decoderFor(const Member& member, ByteSource& source) {
    // Both decoders read from the caller's source, which has to stay alive as long as the decoder
    // does.
    if (isStored(member.method)) {
        return std::make_unique<StoredDecoder>(source);
    }
    return createDecoder(member.method, source, member.compressedSize, member.originalSize);
}

// Hands a MacLHA member's data to `out` without its MacBinary header and
// with only the fork it keeps, once the first 128 bytes show the header to
// be one; otherwise every byte as it comes.
class MacBinaryUnwrapper : public ByteSink {
public:
    MacBinaryUnwrapper(const Member& member, ByteSink& out) : member_(member), out_(out) {}

    void write(const std::uint8_t* data, std::size_t size) override {
        // Pieces may be cut anywhere. Given 100 bytes and then 64, the first call holds all 100,
        // the second takes 28 to complete the header and treats the other 36 as data.
        if (held_ < header_.size()) {
            const std::size_t take = std::min(size, header_.size() - held_);
            std::memcpy(header_.data() + held_, data, take);
            held_ += take;
            data += take;
            size -= take;
            if (held_ < header_.size()) {
                return;
            }
            kept_ = MacBinary::keptLength(header_.data(), member_);
            // Not a MacBinary header after all: the bytes held back belong to the file and must go
            // out before the rest of this piece.
            if (!kept_) {
                out_.write(header_.data(), header_.size());
            }
        }
        if (!kept_) {
            out_.write(data, size);
            return;
        }
        // Passes on at most what is left of the fork; later bytes are dropped without an error. As
        // passed_ never exceeds the kept length, the subtraction cannot wrap.
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, *kept_ - passed_));
        if (n > 0) {
            out_.write(data, n);
            passed_ += n;
        }
    }

private:
    const Member& member_;
    ByteSink& out_;
    std::array<std::uint8_t, MacBinary::headerSize> header_{};
    std::size_t held_ = 0;
    // Length of the fork to pass on. Empty while the header is incomplete, and for good when it
    // proves to be none.
    std::optional<std::uint64_t> kept_;
    std::uint64_t passed_ = 0;
};

} // namespace

// What an Archive knows. It is filled in completely before the Archive is made around it and not
// changed afterwards, except for the vector made on demand, so a shared index can be read without
// a lock.
struct Archive::State {
    fs::path path;
    // Shared with the index appended to this one: the same file.
    std::shared_ptr<const FileHandle> file;
    // Whether `file` was opened for writing (by the writer of an append).
    bool writable = false;
    // The size when this index was made. Member extents are checked against it, so a file that
    // grows later does not change what the index accepts.
    std::uint64_t fileSize = 0;
    // Device and inode tell the file apart from another one that later takes its path.
    dev_t device = 0;
    ino_t inode = 0;
    MemberList members;
    // Only some members are indexed (OpenOptions::keepBeyond, beyond what an index
    // may take).
    bool filtered = false;
    // An archive with entries here is not continued by openAppended(), since its end may not be
    // the true one.
    std::vector<std::string> problems;
    std::uint64_t start = 0;
    // Where the walk stopped: at the end marker, at the end of the file, or at the header of a
    // damaged or truncated member. An appended index is read on from here.
    std::uint64_t end = 0;
    // How many of `problems` finding the first member met: a walk over the
    // file begins with them.
    std::size_t startProblems = 0;
    // members() as a vector, made on first call.
    mutable std::once_flag vectorMade;
    mutable std::vector<Member> vector;

    // Opens the file at `archivePath` for reading and takes its size.
    void openFile(const fs::path& archivePath);
    std::uint64_t findStart(FileReader& reader);
    // Reads the headers from `from` on, handing each member to `keep`.
    void walk(FileReader& reader, std::uint64_t from, const std::function<void(Member&&)>& keep);
};

// Tries offset 0, then goes through the scanned head byte by byte. The pattern test is a cheap
// filter; only a position where the whole header parses counts. Throws ArchiveError when there is
// none.
std::uint64_t Archive::State::findStart(FileReader& reader) {
    auto first = HeaderReader::read(reader, 0);
    if (first.member) {
        return 0;
    }
    // Kept for later: it goes into the warning when members are found further on, and into the
    // error when none are.
    const std::string firstProblem = first.problem;
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, scanLimit));
    std::vector<std::uint8_t> head(length);
    // Cut to what was really read, so that a short read does not leave zero bytes to be scanned as
    // if they were the file's.
    head.resize(file->readAt(0, head.data(), length));
    const bool headerLikeAtStart = head.size() >= 21 && HeaderReader::hasHeaderPattern(head.data());

    // The Amiga LhASFX stub embeds a valid one-member archive of its own
    // before the real one: skip the first member found after its text.
    std::size_t skipAfter = std::string::npos;
    {
        const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
        // Without the marker this stays npos and no member is skipped.
        skipAfter = text.find(amigaSfxMarker);
    }
    std::size_t pos = 1;
    while (pos + 21 <= head.size()) {
        if (!HeaderReader::hasHeaderPattern(head.data() + pos)) {
            ++pos;
            continue;
        }
        // Parsed through the reader and not from the scanned bytes, so a header may reach past the
        // end of the scanned head.
        auto found = HeaderReader::read(reader, pos);
        if (!found.member) {
            ++pos;
            continue;
        }
        // Clearing the mark makes this happen once. With the text at 300 and a member at 2000
        // whose data end at 2600, the scan goes on at 2600. The end is limited to the scanned
        // head, which ends the loop, and an end that is not beyond pos moves on by one byte, so
        // the scan cannot stand still.
        if (skipAfter != std::string::npos && pos > skipAfter) {
            skipAfter = std::string::npos;
            const std::uint64_t next = found.member->dataOffset + found.member->compressedSize;
            pos = next > pos ? static_cast<std::size_t>(std::min<std::uint64_t>(next, head.size()))
                             : pos + 1;
            continue;
        }
        // Only a file that began like an archive is reported as damaged. A self-extractor's stub
        // does not look like a header, so its archive opens without a problem.
        if (headerLikeAtStart) {
            problems.push_back(offsetText(0) + ": " + firstProblem + "; members from " +
                               offsetText(pos) + " on are read");
        }
        return pos;
    }
    std::string reason = "not an LZH archive";
    if (headerLikeAtStart) {
        reason = "damaged LZH archive: " + offsetText(0) + ": " + firstProblem;
    }
    throw ArchiveError(path.string() + ": " + reason);
}

// Goes from header to header by adding up extents, without touching the data. Every way out sets
// the end. Damage is recorded as a problem and not thrown, so the members before it stay usable;
// read errors do leave as std::system_error.
void Archive::State::walk(FileReader& reader, std::uint64_t from,
                          const std::function<void(Member&&)>& keep) {
    std::uint64_t pos = from;
    while (true) {
        if (pos >= fileSize) {
            end = fileSize; // a clean end without marker
            return;
        }
        std::uint8_t first = 0;
        reader.readAt(pos, &first, 1);
        if (first == 0) {
            end = pos;
            return;
        }
        auto result = HeaderReader::read(reader, pos);
        // Without a valid header the member's length is unknown, and so is the place of the next
        // one: the walk has to stop here.
        if (!result.member) {
            problems.push_back(offsetText(pos) + ": " + result.problem);
            end = pos;
            return;
        }
        Member& m = *result.member;
        const std::uint64_t dataEnd = m.dataOffset + m.compressedSize;
        // The sizes come from the file, so the sum may wrap around; a result below the data offset
        // shows that.
        if (dataEnd < m.dataOffset || dataEnd > fileSize) {
            // The text is made before the member is moved away, because it needs the path. The
            // truncated member is still handed out, but the end stays in front of it.
            problems.push_back(offsetText(pos) + ": " + m.path +
                               ": data run past the end of the file (truncated archive)");
            keep(std::move(m));
            end = pos;
            return;
        }
        keep(std::move(m));
        pos = dataEnd;
    }
}

Archive::Archive(std::unique_ptr<State> state) : state_(std::move(state)) {
}
Archive::~Archive() = default;

void Archive::State::openFile(const fs::path& archivePath) {
    path = archivePath;
    // O_NONBLOCK: opening a FIFO by mistake must not wait for a writer.
    file =
        std::make_shared<const FileHandle>(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file->valid()) {
        throw ArchiveError(path.string() + ": cannot open: " + errnoText(errno));
    }
    // Asked of the descriptor and not of the path, so that size, type and identity belong to the
    // very file that is open, even if the path is given to another one meanwhile.
    struct stat st {};
    if (::fstat(file->get(), &st) != 0) {
        throw ArchiveError(path.string() + ": " + errnoText(errno));
    }
    // Also turns away the FIFO that the non-blocking open let through.
    if (!S_ISREG(st.st_mode)) {
        throw ArchiveError(path.string() + ": not a regular file");
    }
    fileSize = static_cast<std::uint64_t>(st.st_size);
    device = st.st_dev;
    inode = st.st_ino;
}

namespace {

// Thrown out of a walk that would index more members than it may.
struct TooManyMembers {};

} // namespace

// Finds the first member and, when an index is wanted, walks over the rest. TooManyMembers leaves
// this function when the limit is passed and no filter is given; the half-made state is freed on
// the way out. Read errors become ArchiveError with the path in front.
std::unique_ptr<Archive::State> Archive::openState(const fs::path& path,
                                                   const OpenOptions& options) {
    auto state = std::make_unique<State>();
    state->openFile(path);
    try {
        FileReader reader(*state->file, state->fileSize);
        state->start = state->findStart(reader);
        // Has to be taken between the search and the walk: a MemberWalk copies just these problems
        // and meets the later ones itself.
        state->startProblems = state->problems.size();
        // Without an index no walk moves the end, so it stays at the first member.
        state->end = state->start;
        if (options.index) {
            // Straight into the compact records: no second copy of a long list.
            MemberList& members = state->members;
            const std::size_t maxMembers = options.indexLimit;
            const std::function<bool(const Member&)>& keepBeyond = options.keepBeyond;
            state->walk(reader, state->start, [&](Member&& member) {
                // Acts on the member after the last one allowed: with a limit of 1000, an archive
                // of exactly 1000 members is indexed whole, and the 1001st triggers this.
                if (!state->filtered && members.size() >= maxMembers) {
                    if (!keepBeyond) {
                        throw TooManyMembers{};
                    }
                    // From here on, and among those read, only the members
                    // `keepBeyond` accepts: the same pass goes on.
                    MemberList some;
                    for (std::size_t i = 0; i < members.size(); ++i) {
                        const Member kept = members[i];
                        if (keepBeyond(kept)) {
                            some.push(kept);
                        }
                    }
                    members = std::move(some);
                    state->filtered = true;
                }
                // The member that passed the limit takes this test as well, like all that follow
                // it.
                if (state->filtered && !keepBeyond(member)) {
                    return;
                }
                members.push(member);
            });
        }
    } catch (const std::system_error& e) {
        throw ArchiveError(path.string() + ": " + e.what());
    }
    return state;
}

std::shared_ptr<const Archive> Archive::open(const fs::path& path) {
    return open(path, OpenOptions{});
}

// Chooses the cheapest way to an index: continuing an earlier one, taking the kept one, or reading
// the file. When continuing, the path comes from the earlier archive and the argument is not used.
// Returns null when the archive has more members than the limit allows and no filter was given.
std::shared_ptr<const Archive> Archive::open(const fs::path& path, const OpenOptions& options) {
    if (options.appendedTo) {
        return options.written ? openWritten(*options.appendedTo, *options.written, options)
                               : openAppended(*options.appendedTo, options);
    }
    // What is kept is an index, so an open without one goes past the kept archives.
    if (options.kept && options.index) {
        if (options.known) {
            return openKept(path, *options.known, options);
        }
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            throw ArchiveError(path.string() + ": cannot open: " + errnoText(errno));
        }
        return openKept(path, st, options);
    }
    std::shared_ptr<const Archive> archive;
    try {
        archive = std::shared_ptr<const Archive>(new Archive(openState(path, options)));
    } catch (const TooManyMembers&) {
        return nullptr;
    }
    // Throws when the file opened is not the one the caller had looked at.
    if (options.known) {
        archive->checkOpened(*options.known);
    }
    return archive;
}

Archive::MemberWalk Archive::walk() const {
    return MemberWalk(*this, state_->start, true);
}

// The offset must be that of a member's header. Problems met while finding the first member are
// not repeated here.
Archive::MemberWalk Archive::walkFrom(std::uint64_t headerOffset) const {
    return MemberWalk(*this, headerOffset, false);
}

// Holds a reference to the archive, which must outlive the walk, and has a reader of its own, so
// several walks over one archive keep separate positions.
Archive::MemberWalk::MemberWalk(const Archive& archive, std::uint64_t start, bool withStartProblems)
    : archive_(archive),
      reader_(std::make_unique<FileReader>(*archive.state_->file, archive.state_->fileSize)),
      pos_(start) {
    if (withStartProblems) {
        const auto& problems = archive.state_->problems;
        problems_.assign(problems.begin(), problems.begin() + static_cast<std::ptrdiff_t>(
                                                                  archive.state_->startProblems));
    }
}

Archive::MemberWalk::~MemberWalk() = default;
Archive::MemberWalk::MemberWalk(MemberWalk&&) noexcept = default;

// The member pointed to is overwritten by the following call; a caller that needs it longer has to
// copy it.
const Member* Archive::MemberWalk::next() {
    return step(true) ? &current_ : nullptr;
}

// Reads only the member's extent and leaves the member from the last next() as it was.
bool Archive::MemberWalk::skip() {
    return step(false);
}

// Steps on the strength of a quick look at the header. Unsure leaves position and counts
// untouched, so that skip() or next() can then read the same header properly. Ended is final.
Archive::MemberWalk::Guess Archive::MemberWalk::guessNext() {
    const std::uint64_t fileSize = archive_.state_->fileSize;
    if (ended_ || pos_ >= fileSize) {
        ended_ = true;
        return Guess::Ended;
    }
    try {
        std::uint8_t first = 0;
        reader_->readAt(pos_, &first, 1);
        if (first == 0) {
            ended_ = true;
            return Guess::Ended;
        }
        const auto extent = HeaderReader::guessExtent(*reader_, pos_);
        if (!extent) {
            return Guess::Unsure;
        }
        const std::uint64_t dataEnd = extent->dataOffset + extent->compressedSize;
        if (dataEnd < extent->dataOffset || dataEnd > fileSize) {
            return Guess::Unsure; // skip() tells the truncation
        }
        pos_ = dataEnd;
        ++count_;
        originalBytes_ += extent->originalSize;
        return Guess::Stepped;
    } catch (const std::system_error& e) {
        throw ArchiveError(archive_.state_->path.string() + ": " + e.what());
    }
}

bool Archive::MemberWalk::step(bool decode) {
    // The same steps as State::walk(), which makes an index.
    const std::uint64_t fileSize = archive_.state_->fileSize;
    if (ended_ || pos_ >= fileSize) {
        ended_ = true;
        return false;
    }
    try {
        std::uint8_t first = 0;
        reader_->readAt(pos_, &first, 1);
        if (first == 0) {
            ended_ = true;
            return false;
        }
        std::uint64_t dataOffset = 0, compressedSize = 0, originalSize = 0;
        if (decode) {
            auto result = HeaderReader::read(*reader_, pos_);
            if (!result.member) {
                problems_.push_back(offsetText(pos_) + ": " + result.problem);
                ended_ = true;
                return false;
            }
            current_ = std::move(*result.member);
            dataOffset = current_.dataOffset;
            compressedSize = current_.compressedSize;
            originalSize = current_.originalSize;
        } else {
            // Enough to find the next header and to count, without building a whole Member.
            const auto result = HeaderReader::readExtent(*reader_, pos_);
            if (!result.extent) {
                problems_.push_back(offsetText(pos_) + ": " + result.problem);
                ended_ = true;
                return false;
            }
            dataOffset = result.extent->dataOffset;
            compressedSize = result.extent->compressedSize;
            originalSize = result.extent->originalSize;
        }
        const std::uint64_t dataEnd = dataOffset + compressedSize;
        if (dataEnd < dataOffset || dataEnd > fileSize) {
            // The member is still handed out; its name tells the problem.
            std::string path = current_.path;
            // A skipped member has no decoded name, so its header is read again in full for the
            // message. If that fails, the name stays empty.
            if (!decode) {
                auto whole = HeaderReader::read(*reader_, pos_);
                path = whole.member ? std::move(whole.member->path) : std::string();
            }
            problems_.push_back(offsetText(pos_) + ": " + path +
                                ": data run past the end of the file (truncated archive)");
            // This call still returns true and counts the member; the following one returns false.
            ended_ = true;
        } else {
            pos_ = dataEnd;
        }
        ++count_;
        originalBytes_ += originalSize;
        return true;
    } catch (const std::system_error& e) {
        throw ArchiveError(archive_.state_->path.string() + ": " + e.what());
    }
}

std::shared_ptr<const Archive> Archive::openKept(const fs::path& path, const struct stat& known,
                                                 const OpenOptions& options) {
    KeptArchives& kept = *options.kept;
    struct stat st = known;
    // Held while the file is read, so that two threads asking for the same archive do not both
    // index it: the second waits and finds the kept one.
    std::unique_lock lock(kept.mutex_);
    const fs::path& key = kept.keyOf(path);
    if (kept.index_.archive && kept.index_.is(key, st)) {
        return kept.index_.archive;
    }
    // Once the file was found to exceed a limit, every limit up to that one must fail too. After
    // failing at 10000, a request for 5000 is answered without reading, while one for 20000 reads
    // the file again.
    if (kept.tooLarge_.is(key, st) && options.indexLimit <= kept.tooLarge_.members) {
        if (!options.keepBeyond) {
            return nullptr;
        }
        // The filtered open below does not use the kept archives, so others need not wait for it.
        // Its limit of 0 applies the filter from the first member on, and its result is not kept.
        lock.unlock();
        OpenOptions filtered;
        filtered.indexLimit = 0;
        filtered.keepBeyond = options.keepBeyond;
        return open(path, filtered);
    }
    // The stale index is let go before the new one is read, so that the two
    // are not held at once.
    kept.index_ = KeptArchives::Entry{};
    std::shared_ptr<const Archive> archive;
    try {
        archive = std::shared_ptr<const Archive>(new Archive(openState(path, options)));
    } catch (const TooManyMembers&) {
        // What was read is let go here.
        kept.tooLarge_ =
            KeptArchives::Entry{key, FileIdentity::of(st), nullptr, options.indexLimit};
        return nullptr;
    }
    // Remember what the open file really is, in case it changed after stat().
    if (auto opened = archive->checkOpened(known)) {
        st = *opened;
    }
    // A filtered index answers only the filter it was made with, so it is handed out but not kept.
    // What is remembered is that the archive is too large for this limit.
    if (archive->state_->filtered) {
        kept.tooLarge_ =
            KeptArchives::Entry{key, FileIdentity::of(st), nullptr, options.indexLimit};
        return archive;
    }
    kept.index_ = KeptArchives::Entry{key, FileIdentity::of(st), archive};
    return archive;
}

// Continues an index after members were added at its end: opens the file anew, makes sure that it
// is the same one, and walks only from the old end on. Throws ArchiveError when the earlier index
// cannot be continued.
std::shared_ptr<const Archive> Archive::openAppended(const Archive& previous,
                                                     const OpenOptions& options) {
    const State& before = *previous.state_;
    auto state = std::make_unique<State>();
    state->path = before.path;
    state->device = before.device; // an append keeps the file
    state->inode = before.inode;
    state->file =
        std::make_shared<const FileHandle>(::open(before.path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {
    }, old{};
    if (!state->file->valid() || ::fstat(state->file->get(), &st) != 0 ||
        ::fstat(before.file->get(), &old) != 0) {
        throw ArchiveError(before.path.string() + ": cannot open: " + errnoText(errno));
    }
    // The earlier descriptor is still open, so its inode number cannot have been given to a new
    // file, and equal numbers do mean the same file. A file shorter than the old end has lost
    // members that the index lists.
    if (st.st_ino != old.st_ino || st.st_dev != old.st_dev ||
        static_cast<std::uint64_t>(st.st_size) < before.end || !before.problems.empty()) {
        throw ArchiveError(before.path.string() + ": no longer the archive that was read");
    }
    state->fileSize = static_cast<std::uint64_t>(st.st_size);
    state->start = before.start;
    try {
        FileReader reader(*state->file, state->fileSize);
        std::vector<Member> found;
        state->walk(reader, before.end,
                    [&found](Member&& member) { found.push_back(std::move(member)); });
        // Only the new members are stored; the known ones are shared.
        state->members = before.members.appended(std::move(found));
    } catch (const std::system_error& e) {
        throw ArchiveError(before.path.string() + ": " + e.what());
    }
    std::shared_ptr<const Archive> archive(new Archive(std::move(state)));
    // Makes the new index the kept one. The lock is taken only now, after the file has been read.
    if (options.kept) {
        std::lock_guard lock(options.kept->mutex_);
        options.kept->keep(options.kept->keyOf(before.path), st, archive);
    }
    return archive;
}

namespace {

// Headers held in memory at their offsets of the file, for parsing them
// where they were written.
class WrittenHeaders : public RandomAccess {
public:
    // Refers to the caller's headers, which must outlive the reader.
    WrittenHeaders(const std::vector<Archive::WrittenHeader>& headers, std::uint64_t fileSize)
        : headers_(headers), fileSize_(fileSize) {}

    // Serves each read from one header and never from the file. With a header of 60 bytes at 5000,
    // a read of 100 bytes at 5020 gets 40; a read outside every header gets 0, so the parser sees
    // an end and not made-up bytes.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) override {
        for (const Archive::WrittenHeader& header : headers_) {
            if (offset >= header.offset && offset < header.offset + header.bytes.size()) {
                const auto at = static_cast<std::size_t>(offset - header.offset);
                const std::size_t n = std::min(size, header.bytes.size() - at);
                std::memcpy(data, header.bytes.data() + at, n);
                return n;
            }
        }
        return 0;
    }
    // The size of the whole file, since the headers are parsed at their real offsets.
    std::uint64_t size() const override { return fileSize_; }

private:
    const std::vector<Archive::WrittenHeader>& headers_;
    std::uint64_t fileSize_;
};

} // namespace

// Continues an index without reading the archive, from the header bytes the writer handed over.
// Whenever those do not give a clear result, openAppended() reads the new members from the file
// instead.
std::shared_ptr<const Archive>
Archive::openWritten(const Archive& previous, const Appended& written, const OpenOptions& options) {
    const State& before = *previous.state_;
    const auto fileSize = static_cast<std::uint64_t>(written.now.st_size);
    std::vector<Member> found;
    found.reserve(written.headers.size());
    WrittenHeaders reader(written.headers, fileSize);
    for (const WrittenHeader& header : written.headers) {
        auto result = HeaderReader::read(reader, header.offset);
        // The header must parse and end exactly where its bytes do; otherwise the data offset in
        // the index would be wrong.
        if (!result.member || result.member->dataOffset != header.offset + header.bytes.size()) {
            return openAppended(previous, options);
        }
        found.push_back(std::move(*result.member));
    }
    auto state = std::make_unique<State>();
    state->path = before.path;
    state->device = before.device; // an append keeps the file
    state->inode = before.inode;
    // openAppended() refuses such an archive with an error, so this does not return an index
    // either.
    if (!before.problems.empty()) {
        return openAppended(previous, options);
    }
    // The same file as before (an append keeps it): the writer's descriptor,
    // kept for the next append, or the one read before.
    state->writable = written.file != nullptr || before.writable;
    state->file = written.file ? written.file : before.file;
    state->fileSize = fileSize;
    state->start = before.start;
    // No walk was made, so the end is the one the writer gives.
    state->end = written.end;
    state->members = before.members.appended(std::move(found));
    std::shared_ptr<const Archive> archive(new Archive(std::move(state)));
    if (options.kept) {
        std::lock_guard lock(options.kept->mutex_);
        options.kept->keep(options.kept->keyOf(before.path), written.now, archive);
    }
    return archive;
}

// Compares identity and size but not the times; the fresh status is returned so that the caller
// can remember what is really open. When fstat() fails the answer is empty, and openKept() goes on
// with the status it was given.
std::optional<struct stat> Archive::checkOpened(const struct stat& known) const {
    struct stat opened {};
    if (::fstat(state_->file->get(), &opened) != 0) {
        return std::nullopt;
    }
    if (opened.st_ino != known.st_ino || opened.st_dev != known.st_dev ||
        opened.st_size != known.st_size) {
        throw ArchiveError(state_->path.string() + ": changed while being read");
    }
    return opened;
}

bool Archive::partial() const {
    return state_->filtered;
}

// Null unless this index holds a descriptor opened for writing, which one made by reading the file
// does not.
std::shared_ptr<const FileHandle> Archive::writableFile() const {
    return state_->writable ? state_->file : nullptr;
}

// Goes by identity and not by name, so it also holds for a renamed file or another link to it.
bool Archive::isFile(const struct stat& st) const {
    return st.st_dev == state_->device && st.st_ino == state_->inode;
}

const fs::path& Archive::path() const {
    return state_->path;
}

// The first call copies every member out of the compact list, and call_once() lets several threads
// make that call together. The copy stays as long as the archive does; memberList() does without
// it.
const std::vector<Member>& Archive::members() const {
    std::call_once(state_->vectorMade, [this] {
        state_->vector.assign(state_->members.begin(), state_->members.end());
    });
    return state_->vector;
}

const MemberList& Archive::memberList() const {
    return state_->members;
}

const std::vector<std::string>& Archive::problems() const {
    return state_->problems;
}

std::uint64_t Archive::endOffset() const {
    return state_->end;
}

std::uint64_t Archive::startOffset() const {
    return state_->start;
}

// Decodes piece by piece and hands each piece on at once. Length and CRC are known only at the
// end, so the sink may already have received data when MemberError is thrown, and the caller must
// be ready to discard them. Entries other than files return without a word.
void Archive::extract(const Member& member, ByteSink& sink) const {
    if (member.type != MemberType::File) {
        return;
    }
    // Always throws, so the code after each call may rely on the condition being met.
    const auto fail = [&](const std::string& why) { throw MemberError(member.path + ": " + why); };
    const std::uint64_t dataEnd = member.dataOffset + member.compressedSize;
    if (dataEnd < member.dataOffset || dataEnd > state_->fileSize) {
        fail("data run past the end of the file (truncated archive)");
    }
    if (member.originalSize == 0) {
        // Any method may store an empty member as an empty stream.
        return;
    }
    const bool padded = isPadded(member);
    if (isStored(member.method) && member.compressedSize != member.originalSize && !padded) {
        fail("stored member's sizes differ (" + std::to_string(member.compressedSize) + " and " +
             std::to_string(member.originalSize) + " bytes)");
    }
    try {
        // For a padded member the source ends with the file's own bytes, which keeps the padding
        // out of the output.
        RangeSource source(*state_->file, member.dataOffset,
                           padded ? member.originalSize : member.compressedSize);
        const std::unique_ptr<Decoder> decoder = decoderFor(member, source);
        if (!decoder) {
            fail("unknown method " + member.method);
        }
        std::optional<MacBinaryUnwrapper> unwrapper;
        // The unwrapper is made only for members that may carry the header. It stands behind the
        // length and CRC checks, which cover all decoded bytes, including those it drops.
        ByteSink& out = MacBinary::isCandidate(member) ? unwrapper.emplace(member, sink) : sink;
        // Left uninitialised: clearing 64 KiB cost more than testing a small
        // member does.
        const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(chunkSize);
        Crc16 crc;
        std::uint64_t produced = 0;
        while (true) {
            const std::size_t n = decoder->read(buffer.get(), chunkSize);
            if (n == 0) {
                break;
            }
            // Tested before the piece is passed on, so the sink never gets more than the header
            // promises. For 100000 bytes, after a first piece of 65536 at most 34464 may follow.
            // The subtraction cannot wrap, as produced stays within the size.
            if (n > member.originalSize - produced) {
                fail("data longer than the header says");
            }
            produced += n;
            crc.update(buffer.get(), n);
            out.write(buffer.get(), n);
        }
        if (produced != member.originalSize) {
            fail("data end after " + std::to_string(produced) + " of " +
                 std::to_string(member.originalSize) + " bytes");
        }
        // The CRC is first compared over the file's bytes alone. Only on a mismatch is it carried
        // on over the padding, as with the 24 bytes after 1000 of 1024, and compared again below.
        // isPadded() limits the padding to 127 bytes, so the array holds it.
        if (padded && member.hasCrc && crc.value() != member.crc) {
            // The CRC may cover the padding as well.
            RangeSource rest(*state_->file, member.dataOffset + member.originalSize,
                             member.compressedSize - member.originalSize);
            std::uint8_t padding[128];
            const std::size_t n = rest.read(padding, sizeof padding);
            crc.update(padding, n);
        }
        if (member.hasCrc && crc.value() != member.crc) {
            char text[64];
            std::snprintf(text, sizeof text, "CRC error (stored %04X, computed %04X)", member.crc,
                          crc.value());
            fail(text);
        }
    } catch (const MemberError& e) {
        const std::string what = e.what();
        // Messages made by fail() begin with the path already; those thrown by a decoder may not,
        // and get it here.
        if (what.rfind(member.path + ": ", 0) == 0) {
            throw;
        }
        throw MemberError(member.path + ": " + what);
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported as this member's error, in the same form as damaged
        // data, so one handler in the caller covers both.
        throw MemberError(member.path + ": out of memory while decoding");
    } catch (const std::system_error& e) {
        throw MemberError(member.path + ": " + e.what());
    }
}

// Copies a range of the file as it stands, headers included and without decoding or checks. The
// buffer is reused, so memory use does not grow with the length; a length of 0 copies nothing.
void Archive::copyStored(std::uint64_t offset, std::uint64_t length, ByteSink& sink) const {
    std::vector<std::uint8_t> buffer(chunkSize);
    while (length > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
        const std::size_t n = state_->file->readAt(offset, buffer.data(), want);
        // The file has become shorter than the range asked for. What was read before has already
        // gone to the sink.
        if (n == 0) {
            throw ArchiveError(state_->path.string() + ": ends early at " + offsetText(offset));
        }
        sink.write(buffer.data(), n);
        offset += n;
        length -= n;
    }
}

// Returning means that the member decoded to the right length and, if it has a CRC, matched it;
// any fault comes out as MemberError. Entries that are not files and empty members pass without
// being decoded.
void Archive::test(const Member& member) const {
    NullSink sink;
    extract(member, sink);
}

// The size extract() would give out, which for a MacLHA member can be less than its header says.
// Only the first 128 bytes are decoded to find out, so listing stays cheap even for large members.
std::uint64_t Archive::extractedSize(const Member& member) const {
    if (!MacBinary::isCandidate(member) ||
        member.dataOffset + member.compressedSize > state_->fileSize) {
        return member.originalSize;
    }
    try {
        RangeSource source(*state_->file, member.dataOffset,
                           isPadded(member) ? member.originalSize : member.compressedSize);
        const std::unique_ptr<Decoder> decoder = decoderFor(member, source);
        if (!decoder) {
            return member.originalSize;
        }
        std::array<std::uint8_t, MacBinary::headerSize> header{};
        std::size_t got = 0;
        // A decoder may return fewer bytes than asked for, hence the loop. Data that end before
        // the header is complete cannot hold one, and the size in the member's header stands.
        while (got < header.size()) {
            const std::size_t n = decoder->read(header.data() + got, header.size() - got);
            if (n == 0) {
                return member.originalSize;
            }
            got += n;
        }
        return MacBinary::keptLength(header.data(), member).value_or(member.originalSize);
    } catch (const std::runtime_error&) {
        // Damaged or unreadable data (MemberError, ArchiveError, an I/O
        // error): listed as the header says, and extract() tells why.
        return member.originalSize;
    }
}

} // namespace kiri::lha
