#pragma once

#include "lha/ByteStream.h"
#include "lha/Member.h"
#include "lha/MemberList.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace kiri::lha {

class FileHandle;
class KeptArchives;
class AddPrefetch;
class DeferredDurability;

// A read-only view of one LZH archive: its member index, built by walking the
// headers once, and the means to decode members. Self-extracting archives are
// found by their content.
class Archive {
public:
    // A header just written into the archive, at `offset`.
    struct WrittenHeader {
        std::uint64_t offset = 0;
        std::vector<std::uint8_t> bytes;
    };
    // What the writer of an append still holds: the headers it wrote, the
    // offset of the new end marker, the file's fstat() after the commit and
    // its descriptor, open for reading and writing, which the new index
    // keeps for the next append (writableFile()).
    struct Appended {
        const std::vector<WrittenHeader>& headers;
        std::uint64_t end = 0;
        const struct stat& now;
        std::shared_ptr<const FileHandle> file{};
    };

    // How open() reads an archive. The default reads and indexes it anew.
    struct OpenOptions {
        // Through what a session keeps: its index of this archive when the
        // file is unchanged since it was read, and otherwise the index read
        // now, kept there when it holds every member. Safe to use from
        // several threads.
        KeptArchives* kept = nullptr;
        // false: the file is checked and its first member found, nothing
        // more. memberList() is then empty, problems() holds only what
        // finding the first member met, endOffset() is not known; the
        // members are read with walk(). For one pass over an archive of any
        // size in memory that does not grow with it. Never kept.
        bool index = true;
        // The most members to index. For a larger archive open() returns
        // null (after reading the headers up to that many; with `kept`, the
        // same archive unchanged is then not read again for it), unless
        // `keepBeyond` is given.
        std::size_t indexLimit = std::numeric_limits<std::size_t>::max();
        // For an archive of more than `indexLimit` members: an index of only
        // the members it accepts, made in the same pass (partial()), whose
        // memory is that of the members kept. Never kept. With an
        // indexLimit of 0, an index of only those members whatever the size.
        std::function<bool(const Member&)> keepBeyond{};
        // The path's stat() that the caller has just taken: not taken again.
        // ArchiveError when the file opened is not the one it describes.
        const struct stat* known = nullptr;
        // The index of this archive's file after members were appended at
        // its end: its members are kept and only the new headers are read
        // (from `written` when given, parsed from memory; from the file when
        // not, or when one does not parse). It becomes the kept index.
        // ArchiveError when the file is no longer the one it indexed.
        const Archive* appendedTo = nullptr;
        const Appended* written = nullptr;
    };

    // Opens the archive at `path` as `options` say (without, reads and
    // indexes it anew). Throws ArchiveError when the file cannot be read or
    // holds no LZH member at all.
    static std::shared_ptr<const Archive> open(const std::filesystem::path& path,
                                               const OpenOptions& options);
    static std::shared_ptr<const Archive> open(const std::filesystem::path& path);

    class MemberWalk;
    // A walk over the file's headers from the first member on. It reads the
    // file anew, for an index too, and refers to this archive, which must
    // outlive it.
    MemberWalk walk() const;
    // A walk from the header at `headerOffset`, which an earlier walk of
    // this archive stepped to: the same members from there on, for walking
    // parts of the archive at once. It knows none of the earlier problems.
    MemberWalk walkFrom(std::uint64_t headerOffset) const;

    const std::filesystem::path& path() const;
    const std::vector<Member>& members() const;
    // The same members without a copy of their own: O(1), shared with the
    // index this one was appended to. Prefer it to members(), which copies
    // the list into a vector on first call.
    const MemberList& memberList() const;
    // Problems met while walking the headers (a truncated or damaged header
    // that ended the walk), each naming the offset; empty for a sound archive.
    const std::vector<std::string>& problems() const;
    // Offset of the end-of-archive marker, or of the physical end when there
    // is none: where new members are appended.
    std::uint64_t endOffset() const;
    // Offset of the first member (after a self-extractor's stub).
    std::uint64_t startOffset() const;
    // The descriptor of the indexed file open for writing, when an append
    // through this library left one with the index; null otherwise. It is
    // the archive at path() only while a stat() of that path shows the
    // file, size and time this index was made for.
    std::shared_ptr<const FileHandle> writableFile() const;
    // Whether only some members are indexed (OpenOptions::keepBeyond).
    bool partial() const;
    // Whether `st` (a stat() result) describes the file this index was read from.
    bool isFile(const struct stat& st) const;

    // Decodes a member's data into `sink`, checking its size and CRC.
    // Throws MemberError (naming the member) when the data are bad or the
    // method is unknown. A MacLHA member's MacBinary header and the fork
    // it does not keep are checked with the rest but not written.
    void extract(const Member& member, ByteSink& sink) const;
    // Decodes a member and discards the data: the same checks as extract().
    void test(const Member& member) const;
    // How many bytes extract() writes of a member: its original size, but
    // for a MacLHA member with a MacBinary header only the fork it keeps
    // (see MacBinary), found by decoding the first 128 bytes. The original
    // size when those cannot be decoded: extract() then tells why.
    std::uint64_t extractedSize(const Member& member) const;
    // Copies `length` bytes of the archive file from `offset` as stored, from
    // the file that was indexed (a member copied unchanged when rewriting).
    void copyStored(std::uint64_t offset, std::uint64_t length, ByteSink& sink) const;

    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

private:
    struct State;
    explicit Archive(std::unique_ptr<State> state);
    // The kept index of `path` (`known` its stat) or one read now.
    static std::shared_ptr<const Archive> openKept(const std::filesystem::path& path,
                                                   const struct stat& known,
                                                   const OpenOptions& options);
    static std::shared_ptr<const Archive> openAppended(const Archive& previous,
                                                       const OpenOptions& options);
    static std::shared_ptr<const Archive>
    openWritten(const Archive& previous, const Appended& written, const OpenOptions& options);
    // The opened file's fstat(); ArchiveError when it is not the file that
    // `known` describes (it changed after that stat()).
    std::optional<struct stat> checkOpened(const struct stat& known) const;
    // Opens the file and finds its first member; with options.index, reads
    // every header into the member index as well (TooManyMembers beyond
    // options.indexLimit without options.keepBeyond).
    static std::unique_ptr<State> openState(const std::filesystem::path& path,
                                            const OpenOptions& options);
    std::unique_ptr<State> state_;
};

class FileReader;

// The members of an archive read from its file one after another and not
// kept, so that a pass over it costs the same memory whatever its size. The
// walk stops where an index stops: at the end marker, at the end of the file
// or at the first damaged header; its problems then are the problems() an
// index of the file holds.
class Archive::MemberWalk {
public:
    ~MemberWalk();
    MemberWalk(MemberWalk&&) noexcept;
    MemberWalk& operator=(MemberWalk&&) = delete;

    // The next member, or null at the end; valid until the next call.
    // Throws ArchiveError when the file cannot be read.
    const Member* next();
    // Steps over the next member without decoding its names; false at the
    // end. Stops exactly where next() would, after as many members.
    bool skip();
    // Steps over the next member by its header's size fields alone
    // (HeaderReader::guessExtent), judging nothing and recording no
    // problem: Stepped; Ended at the end marker or the file's end; Unsure,
    // staying where it is, where skip() has to judge the header. The
    // members stepped over this way are sound only when reading each of
    // them whole finds them so, ending where the next one begins.
    enum class Guess { Stepped, Ended, Unsure };
    Guess guessNext();

    // Members handed out or stepped over so far, and their files' bytes.
    std::size_t count() const { return count_; }
    // Where the next header would be: after the last member handed out or
    // stepped over; at the end, the end marker's offset, the file's end or
    // the damaged header's offset, as endOffset() of an index.
    std::uint64_t position() const { return pos_; }
    std::uint64_t originalBytes() const { return originalBytes_; }
    // Those met so far: what ended the walk, after a damaged start.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    friend class Archive;
    MemberWalk(const Archive& archive, std::uint64_t start, bool withStartProblems);
    // The header at pos_: whole into current_ when `decode`, else only its
    // extent. False at the end.
    bool step(bool decode);

    const Archive& archive_;
    std::unique_ptr<FileReader> reader_;
    std::uint64_t pos_ = 0;
    bool ended_ = false;
    Member current_;
    std::size_t count_ = 0;
    std::uint64_t originalBytes_ = 0;
    std::vector<std::string> problems_;
};

// How extractToDirectory() treats a file that is already in the way.
enum class ConflictPolicy {
    Skip,             // leave it alone, report the member as skipped (-m0)
    Overwrite,        // replace it (-c1)
    OverwriteIfNewer, // replace it only when the member is newer (-m1)
    RenameNew,        // write NAME(1).EXT, NAME(2).EXT, ... instead (-m2)
    Ask,              // ask `askOverwrite`
};

struct ExtractOptions {
    bool keepPaths = false; // recreate the member's directories below the target
    ConflictPolicy conflict = ConflictPolicy::Skip;
    // Asked for ConflictPolicy::Ask with the path in the way: true replaces it.
    std::function<bool(const std::filesystem::path&)> askOverwrite;
    // extractMembers() only: called before each member; false leaves it and
    // the members after it out (the run was stopped).
    std::function<bool(const Member&)> beforeMember;
};

struct ExtractOutcome {
    enum class Status { Extracted, Skipped, Failed };
    Status status = Status::Failed;
    std::filesystem::path written; // the file or directory created
    std::string message;           // why it was skipped or failed (without the member's path)
};

// Extracts one member below `targetDir` with the safety rules: nothing is
// written outside the target, no symbolic link below it is followed, the CRC
// is checked and a partial file is removed, set-id bits are dropped.
ExtractOutcome extractToDirectory(const Archive& archive, const Member& member,
                                  const std::filesystem::path& targetDir,
                                  const ExtractOptions& options);

// Called after each member of extractMembers() with its outcome.
using ExtractReport = std::function<void(const Member&, const ExtractOutcome&)>;

// Extracts several members in turn with extractToDirectory(), then gives the
// extracted directory members their times and permissions, deepest first, so
// that writing their contents neither changes those times nor is blocked by
// a read-only directory. Returns one outcome per member handled; fewer than
// `members` when `options.beforeMember` stopped the run.
std::vector<ExtractOutcome> extractMembers(const Archive& archive,
                                           const std::vector<const Member*>& members,
                                           const std::filesystem::path& targetDir,
                                           const ExtractOptions& options,
                                           const ExtractReport& report = {});

// Gives the members of extractMemberSequence() one at a time: the next one,
// or null when there are no more. Each stays valid until the next call.
using NextMember = std::function<const Member*()>;

// extractMembers() for members read while they are extracted (a walk over an
// archive of any size): only the directory members are kept, for their times
// and permissions at the end. Returns how many members were handled; fewer
// than `next` gave when `options.beforeMember` stopped the run.
std::size_t extractMemberSequence(const Archive& archive, const NextMember& next,
                                  const std::filesystem::path& targetDir,
                                  const ExtractOptions& options, const ExtractReport& report = {});

// One file to put into an archive.
struct NewMember {
    NewMember() = default;
    NewMember(std::filesystem::path source, std::string archivePath,
              std::optional<struct stat> status = std::nullopt)
        : source(std::move(source)), archivePath(std::move(archivePath)), status(status) {}

    std::filesystem::path source; // file, directory or symbolic link on disk
    std::string archivePath;      // UTF-8, "/" separators; "dir/" for a directory
    // What lstat() said of `source` when it was gathered, if it was asked:
    // spares asking again. The file is still opened without following links
    // and its own fstat() decides what is stored.
    std::optional<struct stat> status;
};

// The files of an addition one at a time, so that adding any number of
// files needs no list of them in memory. A change reads it twice: once to
// plan (which files are new, which replace a member, how many bytes in
// all), once more to write the new ones.
class AdditionSource {
public:
    virtual ~AdditionSource() = default;
    // Back to the first file, for the next pass.
    virtual void rewind() = 0;
    // The next file, or null after the last; valid until the next call. It
    // gives each archive path once.
    virtual const NewMember* next() = 0;
};

struct WriteOptions {
    std::string method = "-lh5-"; // -lh5-, -lh6-, -lh7-; -lh0- stores every member
    int headerLevel = 2;          // 0, 1 or 2
};

struct UpdateRequest {
    std::vector<NewMember> add; // replaces members of the same path; of one path twice, the later
    // The files to add, in place of `add`: read twice, each file held only
    // while it is planned or written (besides those that replace a member,
    // and all of them for an archive not indexed).
    AdditionSource* additions = nullptr;
    // Told of each member written and of each file left out as not newer,
    // as it happens, in place of listing them in the result (for an addition
    // of any size). A member told is in the archive once the change returns.
    enum class Told { Added, Replaced, NotNewer };
    std::function<void(const std::string& path, Told told)> report;
    bool onlyNewer = false;          // `u`: replace only when the file is newer than the member
    std::vector<std::string> remove; // member paths to delete (of several, the last)
    // Members to delete, by the offset of their header in the archive: each
    // one selected, also among several of one path.
    std::vector<std::uint64_t> removeAt;
    // Name tables a caller keeps over `indexed`: the member whose path,
    // without a trailing "/", is the key. When the archive read for the
    // change is `indexed`, the new names are looked up here instead of in a
    // map of every member's path built for the change.
    std::shared_ptr<const Archive> indexed;
    std::function<std::optional<std::size_t>(std::string_view key)> findPath;
    // The archive path's lstat(), when the caller has just taken it: the
    // change then does not take it again.
    std::optional<struct stat> archiveStatus;
    // The caller holds the archive's change lock (ArchiveLock), so that no
    // other change of it runs: what a killed change left is cleared, the
    // hidden temporaries beside the archive and an uncommitted tail after
    // its end marker.
    bool locked = false;
    // The caller has held that lock since its last change of this archive,
    // which cleared what killed changes left: nobody else can have left
    // anything since (a session's deferred changes, DeferredDurability).
    bool lockedSinceLastChange = false;
    // The most members the archive may have for the change to index it
    // (and keep the index for the next command). A larger archive is read
    // header by header instead, once to plan the change and once more to
    // copy it, in memory that does not grow with it.
    std::size_t indexMemberLimit = std::numeric_limits<std::size_t>::max();
    // What a session keeps of the archives read before (Archive::OpenOptions::
    // kept, and the last walk of an archive too large to index); null reads
    // the archive anew and keeps nothing.
    KeptArchives* kept = nullptr;
    // The additions read and encoded ahead of the command, taken when their
    // file is unchanged (AddPrefetch); null for none.
    AddPrefetch* prefetched = nullptr;
    // The flushes deferred to the end of a series of changes
    // (Session::deferDurability()); null flushes this change before it
    // returns.
    DeferredDurability* deferred = nullptr;
};

struct UpdateResult {
    std::vector<std::string> added;   // archive paths written (without a report callback)
    std::vector<std::string> skipped; // not newer (u; without a report callback)
    std::size_t addedCount = 0;       // members written
    std::size_t skippedCount = 0;
    std::vector<std::string> removed;
    std::vector<std::string> failures; // "path: reason" for files that could not be added
};

// Reports progress: bytes of input done and in all, and the current name.
using ProgressCallback =
    std::function<void(std::uint64_t done, std::uint64_t total, const std::string& name)>;

// Changes or creates an archive. Members under new names only are appended in
// place (committed by one write over the end marker); anything else writes a
// new file beside the archive and renames it over the old one after fsync.
// Unchanged members are copied without decoding. Throws ArchiveError when the
// change cannot be completed; the old archive is then untouched. Deleting
// every member removes the archive file.
// The archive is read through UpdateRequest::kept; after an in-place append
// it holds the grown archive's index, read from the new headers only.
UpdateResult updateArchive(const std::filesystem::path& archivePath, const UpdateRequest& request,
                           const WriteOptions& options, const ProgressCallback& progress = {});

} // namespace kiri::lha
