/*
 * Answers from memory while a fresh stat() still matches the identity stored with the entry. Paths
 * are compared as normalised keys, and the index and too-large entries change under mutex_. The
 * last walk is cleared outside that lock.
 */
#include "lha/archive/KeptArchives.h"

#include "lha/Archive.h"

namespace kiri::lha {

namespace fs = std::filesystem;

const fs::path& KeptArchives::keyOf(const fs::path& path) {
    if (!path.is_absolute()) {
        // Clearing lastPath_ makes the next absolute path compute its key anew; otherwise it could
        // match the old lastPath_ and be given the relative path's key.
        lastPath_.clear();
        lastKey_ = fs::absolute(path).lexically_normal(); // depends on the working directory
        return lastKey_;
    }
    if (path.native() != lastPath_.native()) {
        lastKey_ = path.lexically_normal();
        lastPath_ = path;
    }
    return lastKey_;
}

void KeptArchives::keep(const fs::path& key, const struct stat& st,
                        std::shared_ptr<const Archive> archive) {
    if (index_.path.native() != key.native()) {
        index_.path = key;
    }
    index_.file = FileIdentity::of(st);
    index_.archive = std::move(archive);
}

std::shared_ptr<const Archive> KeptArchives::index(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return nullptr;
    }
    std::lock_guard lock(mutex_);
    if (index_.archive && index_.is(keyOf(path), st)) {
        return index_.archive;
    }
    return nullptr;
}

void KeptArchives::rememberTooLarge(const fs::path& path, const struct stat& st,
                                    std::size_t maxMembers) {
    std::lock_guard lock(mutex_);
    const fs::path& key = keyOf(path);
    // An index kept for the same path is dropped, as the file is now recorded as too large for
    // one.
    if (index_.path.native() == key.native()) {
        index_ = Entry{};
    }
    tooLarge_ = Entry{key, FileIdentity::of(st), nullptr, maxMembers};
}

void KeptArchives::forget() {
    {
        std::lock_guard lock(mutex_);
        index_ = Entry{};
        tooLarge_ = Entry{};
    }
    lastWalk_.forget();
}

} // namespace kiri::lha
