#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace kiri::unzip {

// An owned file descriptor.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    int release();
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The directory an extraction writes into. Everything below it is reached
// through directory descriptors opened with O_NOFOLLOW, so a symbolic link
// below the target (from the archive or planted beforehand) is never
// followed. Files are written to a temporary name and renamed into place
// only when complete, so no partial file stays behind and a link in the
// way is replaced, not written through. A file being written has no name
// where the file system allows (a killed extraction leaves nothing), and
// the hidden names that killed extractions left are removed by the next one.
class TargetDirectory {
public:
    // Opens `path`, creating it (with its parents) when it does not exist.
    // Throws ArchiveError when it cannot be used.
    explicit TargetDirectory(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return path_; }

    // The directory at `components` below the target, created as needed.
    // Throws MemberError when a component is a link or not a directory.
    UniqueFd openDirectory(const std::vector<std::string>& components) const;

    // The same, kept open (with its orphans cleared) for the next call with
    // the same components: the members of one directory follow each other.
    // The descriptor stays the target's, valid until the next call or
    // forgetDirectory().
    int directoryFor(const std::vector<std::string>& components) const;
    // The next directoryFor() walks its path anew (after a link was made).
    void forgetDirectory() const;

    // Writes a file `name` in `directory`: `produce` writes the content to
    // the descriptor it is given and throws on bad data. The file gets
    // `mode` (permission bits only, never set-id; the umask applies) and the
    // modification time `modified`.
    // Without `overwrite` an existing name is left alone and false returned.
    using Producer = std::function<void(int fd)>;
    bool writeFile(int directory, const std::string& name, const Producer& produce,
                   std::uint32_t mode, std::int64_t modified, bool overwrite) const;

    bool writeSymlink(int directory, const std::string& name, const std::string& linkTarget,
                      bool overwrite) const;

private:
    // Removes, the first time a directory is written into, the temporary
    // files that killed extractions left there.
    void clearOrphans(int directory) const;

    std::filesystem::path path_;
    UniqueFd fd_;
    mutable std::set<std::pair<dev_t, ino_t>> cleared_;
    mutable std::vector<std::string> keptComponents_;
    mutable UniqueFd kept_;
};

} // namespace kiri::unzip
