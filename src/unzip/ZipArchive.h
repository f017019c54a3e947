#pragma once

#include "unzip/CentralDirectory.h"
#include "unzip/Member.h"
#include "unzip/TargetDirectory.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kiri::unzip {

// What tells one state of an archive file from another: an archive kept
// open is reused only while its file has the same identity.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
    // nullopt when the file cannot be examined.
    static std::optional<FileIdentity> of(const std::filesystem::path& path);
};

// An open ZIP archive: its members with decoded names, a lookup by name, and
// checked reading of a member's data (stored and deflated ones directly,
// see PlainMember; the other methods through libzip). Opening reads the
// whole central directory once; finding and reading a member then costs
// nothing more than that member: its local header is checked when it is
// read (see checkLocalHeader, MemberArchive).
class ZipArchive {
public:
    // Throws ArchiveError with the reason when the file is no usable ZIP.
    explicit ZipArchive(const std::filesystem::path& path);
    // The archive with only the members find() gives for `names` (see
    // namedBy): a command that names its members needs no more, and a
    // large archive's table is then small. Its local headers are checked
    // all the same, and its overlaps.
    ZipArchive(const std::filesystem::path& path, const std::vector<std::string>& names);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const FileIdentity& identity() const { return identity_; }
    const MemberList& members() const { return members_; }
    // Whether only the members some names give were kept, and those names.
    bool partial() const { return partial_; }
    const std::vector<std::string>& keptNames() const { return keptNames_; }

    // The member listed under `name`: an exact match first, else one that
    // differs only in case; of several, the first one listed.
    std::optional<std::size_t> find(std::string_view name) const;

    // Streams the member's data to `sink` in pieces. Throws MemberError when
    // the member is encrypted, uses an unsupported method, its data run past
    // or stop short of the declared size, or its CRC does not match; the
    // caller then throws away what it was given.
    using Sink = std::function<void(const char* data, std::size_t size)>;
    void read(std::size_t index, const Sink& sink) const;

private:
    ZipArchive(const std::filesystem::path& path, const MemberFilter& keep);

    std::filesystem::path path_;
    FileIdentity identity_;
    UniqueFd fd_;
    MemberList members_;
    std::vector<std::string> rawNames_; // see Member::rawName
    bool partial_ = false;
    std::vector<std::string> keptNames_;
    // The member listed first under `name` exactly.
    std::optional<std::size_t> findExact(std::string_view name) const;

    // Built once a few lookups have scanned the members.
    mutable std::size_t scans_ = 0;
    mutable std::unordered_map<std::string_view, std::size_t> byName_;
    mutable std::unordered_map<std::string, std::size_t> byFoldedName_;
};

// The short method name of the listings ("Stored", "Defl:N", "BZip2", ...).
std::string methodName(const Member& member);

} // namespace kiri::unzip
