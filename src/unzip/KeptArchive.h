#pragma once

#include "unzip/ZipArchive.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kiri::unzip {

// The archive a session keeps open between its commands, so that
// one-member extractions from a large archive do not read its central
// directory each time. Not locked: the session's run mutex guards it.
class KeptArchive {
public:
    // The archive at `path`: the one kept while its file has the same
    // identity, else opened anew and kept in its place. Throws ArchiveError.
    ZipArchive& at(const std::filesystem::path& path);
    // The same for a command that names its members: the kept archive when
    // it holds them (all its members, or just these names); a first command
    // on an archive opens it with only what these names give, a further one
    // naming others opens it whole.
    ZipArchive& at(const std::filesystem::path& path, const std::vector<std::string>& names);

    // How many times at() opened an archive.
    std::uint64_t opens() const { return opens_; }

private:
    // Opens the archive in place of the kept one: whole, or with only what
    // `names` give.
    ZipArchive& reopen(const std::filesystem::path& path, const std::vector<std::string>* names);

    std::unique_ptr<ZipArchive> archive_;
    std::uint64_t opens_ = 0;
};

} // namespace kiri::unzip
