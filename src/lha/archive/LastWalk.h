#pragma once

#include "lha/archive/FileIdentity.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace kiri::lha {

// The archive last walked for a change, by the hashes of its members'
// paths (eight bytes a member), and what tells that its file is still the
// same: a following addition of new names only, as the application makes
// one file at a time, is planned without walking it again. Safe to use
// from several threads.
class LastWalk {
public:
    // What the walk remembered tells of the archive at `path`, as `st`
    // describes it: its member count and end.
    struct Known {
        std::size_t members = 0;
        std::uint64_t end = 0;
    };
    // The archive as walked when it is that file and none of `wanted`
    // (sorted hashes) may be a path in it; nothing otherwise.
    std::optional<Known> withoutAny(const std::filesystem::path& path, const struct stat& st,
                                    const std::vector<std::uint64_t>& wanted) const;
    // Remembers a walk: `hashes` sorted.
    void remember(const std::filesystem::path& path, const struct stat& st, Known known,
                  std::vector<std::uint64_t> hashes);
    // After an append to the file that `before` describes, when it is the
    // one remembered: it now has these members more (their paths' hashes)
    // and ends at `end`, as `now` describes it. False when it was not the
    // one remembered.
    bool appended(const std::filesystem::path& path, const struct stat& before,
                  const struct stat& now, std::uint64_t end, std::vector<std::uint64_t> hashes);
    void forget();

private:
    bool describes(const std::filesystem::path& path, const struct stat& st) const {
        return path_ == path && file_.matches(st);
    }

    mutable std::mutex mutex_;
    std::filesystem::path path_;
    FileIdentity file_;
    Known known_;
    std::vector<std::uint64_t> hashes_; // sorted
};

} // namespace kiri::lha
