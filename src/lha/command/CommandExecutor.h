#pragma once

#include "lha/CommandRunner.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace kiri::lha {

class Archive;
class MemberIndex;

// An archive as the commands use it: the library's index and the lookup
// tables for member names kept with it.
struct OpenedArchive {
    std::shared_ptr<const Archive> archive;
    std::shared_ptr<const MemberIndex> names;
};

// Opens an archive through the session's kept archives (k commands on one
// unchanged archive read it once, and build its name tables once).
// `known`: the path's stat() (or, for anything but a symbolic link, its
// lstat()) that the caller has just taken.
OpenedArchive openArchiveForCommand(Session& session, const std::filesystem::path& path,
                                    const struct stat* known = nullptr);
// openArchiveForCommand() for an archive of at most the session's
// indexMemberBudget() members; nothing for a larger one, which the command
// is to read header by header.
std::optional<OpenedArchive> openArchiveWithinBudget(Session& session,
                                                     const std::filesystem::path& path,
                                                     const struct stat& known);

} // namespace kiri::lha
