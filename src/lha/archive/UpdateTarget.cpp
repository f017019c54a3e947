#include "lha/archive/UpdateTarget.h"

#include "lha/Error.h"

namespace kiri::lha {

void UpdateTarget::fail(const std::string& why) const {
    // A reason from below may name the archive already ("cannot append:
    // A: ends early"): the message names it once, at its start.
    const std::string prefix = path.string() + ": ";
    std::string reason = why;
    for (std::size_t at = reason.find(prefix); at != std::string::npos;
         at = reason.find(prefix, at)) {
        reason.erase(at, prefix.size());
    }
    throw ArchiveError(prefix + reason +
                       (old ? "; the archive is unchanged" : "; no archive was written"));
}

} // namespace kiri::lha
