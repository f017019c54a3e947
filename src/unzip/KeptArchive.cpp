#include "unzip/KeptArchive.h"

#include "unzip/Error.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace kiri::unzip {

namespace {

FileIdentity identityOf(const std::filesystem::path& path) {
    auto identity = FileIdentity::of(path);
    if (!identity) {
        throw ArchiveError(std::string("cannot open: ") + std::strerror(errno));
    }
    return *identity;
}

} // namespace

ZipArchive& KeptArchive::at(const std::filesystem::path& path) {
    const FileIdentity identity = identityOf(path);
    if (archive_ && archive_->identity() == identity && !archive_->partial()) {
        return *archive_;
    }
    return reopen(path, nullptr);
}

ZipArchive& KeptArchive::at(const std::filesystem::path& path,
                            const std::vector<std::string>& names) {
    const FileIdentity identity = identityOf(path);
    const bool same = archive_ && archive_->identity() == identity;
    if (same && (!archive_->partial() || archive_->keptNames() == names)) {
        return *archive_;
    }
    // Commands naming other members of the same archive: more are likely
    // to follow (the application's one-member commands), and the whole
    // table serves them all.
    return reopen(path, same ? nullptr : &names);
}

ZipArchive& KeptArchive::reopen(const std::filesystem::path& path,
                                const std::vector<std::string>* names) {
    // The old one goes first: two large directories are never held at once.
    archive_.reset();
    archive_ =
        names ? std::make_unique<ZipArchive>(path, *names) : std::make_unique<ZipArchive>(path);
    ++opens_;
    return *archive_;
}

} // namespace kiri::unzip
