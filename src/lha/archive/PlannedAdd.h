#pragma once

#include "lha/Archive.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kiri::lha {

// One file of an addition as a change plans it.
struct PlannedAdd {
    NewMember member;                    // with its lstat() as status
    std::string key;                     // normalised path, no trailing "/"
    std::optional<std::size_t> replaces; // the index of the member of the same path
    std::uint64_t size = 0;              // a file's size when planned
};

} // namespace kiri::lha
