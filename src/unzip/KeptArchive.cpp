#include "unzip/KeptArchive.h"

#include "unzip/Error.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace kiri::unzip {

ZipArchive& KeptArchive::at(const std::filesystem::path& path) {
    auto identity = FileIdentity::of(path);
    if (!identity) {
        throw ArchiveError(std::string("cannot open: ") + std::strerror(errno));
    }
    if (archive_ && archive_->identity() == *identity) {
        return *archive_;
    }
    // The old one goes first: two large directories are never held at once.
    archive_.reset();
    archive_ = std::make_unique<ZipArchive>(path);
    ++opens_;
    return *archive_;
}

} // namespace kiri::unzip
