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

// Opens an archive through the library's cache (k commands on one unchanged
// archive read it once, and build its name tables once) and counts how often
// a new index had to be read.
OpenedArchive openArchiveForCommand(const std::filesystem::path& path);
// The same for a caller that has just taken the path's stat() (or, for
// anything but a symbolic link, its lstat()).
OpenedArchive openArchiveForCommand(const std::filesystem::path& path, const struct stat& known);
// openArchiveForCommand() for an archive of at most indexMemberBudget()
// members; nothing for a larger one, which the command is to read header by
// header.
std::optional<OpenedArchive> openArchiveWithinBudget(const std::filesystem::path& path,
                                                     const struct stat& known);
std::uint64_t archiveIndexLoads();

// How many members an archive may have for a named command, an addition or
// a deletion to index it whole (and keep the index for the next command);
// beyond it a reading command indexes only the members its names may reach,
// and a change reads the headers one by one. Settable for tests.
void setIndexMemberBudget(std::size_t members);
std::size_t indexMemberBudget();

} // namespace kiri::lha
