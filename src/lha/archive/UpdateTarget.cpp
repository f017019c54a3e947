#include "lha/archive/UpdateTarget.h"

#include "lha/Error.h"

namespace kiri::lha {

void UpdateTarget::fail(const std::string& why) const {
    throw ArchiveError(path.string() + ": " + why +
                       (old ? "; the archive is unchanged" : "; no archive was written"));
}

} // namespace kiri::lha
