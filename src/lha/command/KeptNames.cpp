#include "lha/command/KeptNames.h"

#include "lha/Archive.h"
#include "lha/command/MemberIndex.h"

namespace kiri::lha {

OpenedArchive KeptNames::namesFor(std::shared_ptr<const Archive> archive) {
    std::lock_guard lock(mutex_);
    if (last_.archive == archive) {
        return last_;
    }
    if (last_.names && archive->memberList().extends(last_.names->members())) {
        // The archive grew by an append: its name tables take the new members only.
        last_ = {archive, last_.names->extendedTo(archive->memberList())};
        return last_;
    }
    ++loads_;
    last_ = {archive, std::make_shared<const MemberIndex>(archive->memberList())};
    return last_;
}

void KeptNames::forget() {
    std::lock_guard lock(mutex_);
    last_ = {};
}

} // namespace kiri::lha
