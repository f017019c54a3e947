#pragma once

#include "lha/Archive.h"
#include "lha/archive/OldMembers.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace kiri::lha {

// The archive a change is made to, as it was found when the change began.
struct UpdateTarget {
    std::filesystem::path path; // a link to the archive resolved
    // The old archive: indexed, or opened unindexed for a walk; null when
    // the change creates it.
    std::shared_ptr<const Archive> old;
    // Its members as the plan knows them (see UpdatePlan.h); null with `old`.
    OldMembers* members = nullptr;
    struct stat status {}; // the old archive's stat()
    std::uint64_t end = 0; // where its end marker is (or its members end)

    // Throws the ArchiveError that ends the change, saying that nothing
    // was changed.
    [[noreturn]] void fail(const std::string& why) const;
};

} // namespace kiri::lha
