/*
 * Remembers the path hashes of one walked archive, so that a later change can learn that none of
 * its paths are there without walking again. Each method takes the mutex and works on one shared
 * record, replaced by remember() and extended by appended(). The hashes must stay sorted for the
 * binary search, and remember() stores them as given, so its caller has to pass them sorted.
 */
#include "lha/archive/LastWalk.h"

#include <algorithm>

namespace kiri::lha {

std::optional<LastWalk::Known>
LastWalk::withoutAny(const std::filesystem::path& path, const struct stat& st,
                     const std::vector<std::uint64_t>& wanted) const {
    const std::lock_guard lock(mutex_);
    if (!describes(path, st)) {
        return std::nullopt;
    }
    for (const std::uint64_t hash : wanted) {
        if (std::binary_search(hashes_.begin(), hashes_.end(), hash)) {
            return std::nullopt; // a path that may be in the archive: walked to know
        }
    }
    return known_;
}

void LastWalk::remember(const std::filesystem::path& path, const struct stat& st, Known known,
                        std::vector<std::uint64_t> hashes) {
    const std::lock_guard lock(mutex_);
    path_ = path;
    file_ = FileIdentity::of(st);
    known_ = known;
    hashes_ = std::move(hashes);
}

bool LastWalk::appended(const std::filesystem::path& path, const struct stat& before,
                        const struct stat& now, std::uint64_t end,
                        std::vector<std::uint64_t> hashes) {
    const std::lock_guard lock(mutex_);
    if (!describes(path, before)) {
        return false;
    }
    file_ = FileIdentity::of(now);
    known_.end = end;
    known_.members += hashes.size();
    // Only the new tail is sorted and then merged: 2, 9 with 7, 4 appended becomes 2, 9, 4, 7 and
    // then 2, 4, 7, 9.
    const auto middle = static_cast<std::ptrdiff_t>(hashes_.size());
    hashes_.insert(hashes_.end(), hashes.begin(), hashes.end());
    std::sort(hashes_.begin() + middle, hashes_.end());
    std::inplace_merge(hashes_.begin(), hashes_.begin() + middle, hashes_.end());
    return true;
}

void LastWalk::forget() {
    const std::lock_guard lock(mutex_);
    path_.clear();
    file_ = FileIdentity{};
    known_ = Known{};
    hashes_ = {};
}

} // namespace kiri::lha
