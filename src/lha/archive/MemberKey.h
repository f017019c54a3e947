#pragma once

#include "lha/archive/MemberWriter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kiri::lha {

// How a change compares member paths: without a trailing "/", so that a
// directory given as "dir" finds the member "dir/".
inline std::string pathKey(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The key of an archive path as a caller gives it: as it would be stored.
inline std::string keyOf(const std::string& archivePath) {
    return pathKey(MemberWriter::normalizedPath(archivePath, false));
}

// Eight bytes for a key, where a change remembers paths without their text.
inline std::uint64_t hashOf(std::string_view key) {
    return std::hash<std::string_view>{}(key);
}

} // namespace kiri::lha
