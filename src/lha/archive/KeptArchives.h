#pragma once

#include "lha/archive/FileIdentity.h"
#include "lha/archive/LastWalk.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace kiri::lha {

class Archive;

// What is kept of the archives read before, so that the next command on the
// same unchanged archive need not read it again: the index of the archive
// last opened through it (Archive::OpenOptions::kept), the archive last
// found too large to index, and the last walk of such an archive for a
// change. A Session holds one; two of them share nothing. Safe to use from
// several threads.
class KeptArchives {
public:
    KeptArchives() = default;
    KeptArchives(const KeptArchives&) = delete;
    KeptArchives& operator=(const KeptArchives&) = delete;

    // The kept index when it is the archive at `path` and its file is
    // unchanged since it was read: what a cached open would return without
    // reading anything. Null otherwise.
    std::shared_ptr<const Archive> index(const std::filesystem::path& path);

    // That the archive at `path`, as `st` describes it, has more than
    // `maxMembers` members: what a cached open with that limit finds out by
    // reading it, told by a writer that has just grown it.
    void rememberTooLarge(const std::filesystem::path& path, const struct stat& st,
                          std::size_t maxMembers);

    // Lets go of all of it, so that the next open reads the file anew (for a
    // change that waited while another process changed its archive: a
    // replaced file may come back with the same inode, size and times).
    void forget();

    LastWalk& lastWalk() { return lastWalk_; }

private:
    friend class Archive;

    // An archive kept, with what identified its file.
    struct Entry {
        std::filesystem::path path;
        FileIdentity file;
        std::shared_ptr<const Archive> archive;
        std::size_t members = 0; // for tooLarge_: more members than this

        bool is(const std::filesystem::path& key, const struct stat& st) const {
            return path.native() == key.native() && file.matches(st);
        }
    };

    // The key of `path` in the entries. The application names one archive
    // in every command: its key is made once (lexically_normal splits and
    // joins every component) and handed out by reference until another path
    // comes. Under `mutex_`.
    const std::filesystem::path& keyOf(const std::filesystem::path& path);
    // The entry of the index read from `key`'s file as `st` describes it;
    // the stored path is copied only when it changes. Under `mutex_`.
    void keep(const std::filesystem::path& key, const struct stat& st,
              std::shared_ptr<const Archive> archive);

    std::mutex mutex_;
    Entry index_;
    // The archive last found to hold more members than an index was allowed,
    // while it is unchanged (no index is kept with it).
    Entry tooLarge_;
    std::filesystem::path lastPath_, lastKey_;
    LastWalk lastWalk_;
};

} // namespace kiri::lha
