/*
 * Sorts the files of an addition against the old archive's members and hands them on to be
 * written. make() marks the removals, then reads the source once to count new names and collect
 * replacements; the new files themselves are not kept. Later passes pull files through
 * nextOfKind(), which classifies each one again, so a file may no longer be of the kind it was
 * planned as. All passes share one source and its position, so a pass starts with a rewind and two
 * cannot be interleaved.
 */
#include "lha/archive/UpdatePlan.h"

#include "lha/Error.h"
#include "lha/archive/MemberKey.h"

#include <cerrno>

namespace kiri::lha {

namespace {

// Files that replace a member held from the plan to the write; more are
// taken from the files again when they come in their members' order.
constexpr std::size_t replacementsHeld = 4096;

} // namespace

UpdatePlan::UpdatePlan(const UpdateRequest& request, AdditionSource& source, OldMembers* old)
    : request_(request), source_(source), old_(old) {
}

// Removals are marked before the additions are classified: existing() passes over a removed
// member, so a path both removed and added counts as new. Without an old archive removed_ stays
// empty, and existing() returns before indexing it.
void UpdatePlan::make() {
    if (old_) {
        removed_.assign(old_->count(), false);
        for (const OldMembers::Found& at : old_->atOffsets()) {
            markRemoved(at.ordinal, at.path);
        }
        removeByName();
    }
    classifyAdditions();
}

std::optional<OldMembers::Found> UpdatePlan::existing(const std::string& key) {
    if (!old_) {
        return std::nullopt;
    }
    auto hit = old_->find(key);
    if (!hit || removed_[hit->ordinal]) {
        return std::nullopt;
    }
    return hit;
}

std::optional<PlannedAdd> UpdatePlan::planned(const NewMember& add) {
    PlannedAdd p{add, keyOf(add.archivePath), std::nullopt, 0};
    if (p.key.empty()) {
        failed(add.archivePath + ": empty member name");
        // Noted so that later passes skip the file instead of recording the same failure again.
        failedKeys_.insert(p.key);
        return std::nullopt;
    }
    // A status supplied by the source is used as it is. Otherwise lstat() describes a symbolic
    // link itself, not its target.
    if (!p.member.status) {
        struct stat st {};
        if (::lstat(add.source.c_str(), &st) != 0) {
            failed(add.archivePath + ": " + errnoText(errno));
            failedKeys_.insert(p.key);
            return std::nullopt;
        }
        p.member.status = st;
    }
    // Only regular files count towards the bytes to write; directories and links stay at 0.
    if (S_ISREG(p.member.status->st_mode)) {
        p.size = static_cast<std::uint64_t>(p.member.status->st_size);
    }
    return p;
}

UpdatePlan::Kind UpdatePlan::kindOf(const PlannedAdd& add,
                                    std::optional<OldMembers::Found>& member) {
    member = existing(add.key);
    if (!member) {
        return Kind::New;
    }
    // Whole seconds are compared, and equal is not newer: a file changed at 100.9 against a member
    // of 100 is left out.
    if (request_.onlyNewer && add.member.status->st_mtim.tv_sec <= member->mtime) {
        return Kind::NotNewer;
    }
    return Kind::Replaces;
}

void UpdatePlan::markRemoved(std::size_t ordinal, const std::string& path) {
    // A member named both by offset and by path is listed as removed once.
    if (!removed_[ordinal]) {
        removed_[ordinal] = true;
        result_.removed.push_back(path);
    }
}

void UpdatePlan::removeByName() {
    for (const std::string& name : request_.remove) {
        // The second key is tried only when the first finds no remaining member.
        // WalkedMembers::wanted() hashes both, since a walked archive finds only members whose
        // hash was asked for.
        auto hit = existing(keyOf(name));
        if (!hit) {
            hit = existing(pathKey(name));
        }
        if (hit) {
            markRemoved(hit->ordinal, hit->path);
        }
    }
}

void UpdatePlan::told(const std::string& path, UpdateRequest::Told told) {
    const bool added = told != UpdateRequest::Told::NotNewer;
    if (added) {
        ++result_.addedCount;
    } else {
        ++result_.skippedCount;
    }
    // With a report callback the paths go there and only the counts stay in the result, which then
    // does not grow with the addition.
    if (request_.report) {
        request_.report(path, told);
    } else {
        (added ? result_.added : result_.skipped).push_back(path);
    }
}

void UpdatePlan::classifyAdditions() {
    source_.rewind();
    std::optional<std::size_t> lastReplaced;
    bool inOrder = true; // the files come in their members' order
    while (const NewMember* add = source_.next()) {
        auto p = planned(*add);
        if (!p) {
            continue;
        }
        std::optional<OldMembers::Found> member;
        switch (kindOf(*p, member)) {
        case Kind::New:
            ++newNames_;
            total_ += p->size;
            break;
        case Kind::NotNewer:
            told(member->path, UpdateRequest::Told::NotNewer);
            break;
        case Kind::Replaces: {
            const std::size_t ordinal = member->ordinal;
            total_ += p->size;
            ++replacements_;
            // The ordinals must rise strictly: 3, 7, 9 is in order, but 3, 7, 7 is not, so two
            // files for one member also break the order.
            inOrder = inOrder && (!lastReplaced || *lastReplaced < ordinal);
            lastReplaced = ordinal;
            if (held_.size() < replacementsHeld) {
                held_.add(ordinal, p->member.source.native(), p->member.archivePath, p->size);
            }
            break;
        }
        }
    }
    chooseReplacements(inOrder);
}

void UpdatePlan::chooseReplacements(bool inOrder) {
    // Counting went on past the bound while holding stopped: 4097 replacements leave 4096 held,
    // and the two differ.
    if (held_.size() == replacements_) {
        held_.sort();
        return;
    }
    // Too many to hold: in the old members' order they are taken from the
    // files again while the archive is copied; otherwise they are all held.
    held_.clear();
    if (inOrder) {
        streamed_.emplace(*this);
        return;
    }
    source_.rewind();
    while (auto p = nextOfKind(Kind::Replaces)) {
        held_.add(*p->replaces, p->member.source.native(), p->member.archivePath, p->size);
    }
    held_.sort();
    // This pass classified the files anew, so the count may differ from the planned one and is
    // taken from what is held.
    replacements_ = held_.size();
}

ReplacementSource& UpdatePlan::replacements() {
    if (streamed_) {
        return *streamed_;
    }
    return held_;
}

// Goes on from where the source stands and does not rewind it; the caller does that before a pass.
// A failure met only now is recorded here too.
std::optional<PlannedAdd> UpdatePlan::nextOfKind(Kind kind) {
    // One that changed from new to replacing or back is left as planned.
    while (const NewMember* add = source_.next()) {
        if (failedKeys_.count(keyOf(add->archivePath)) != 0) {
            continue;
        }
        auto p = planned(*add);
        std::optional<OldMembers::Found> member;
        if (!p || kindOf(*p, member) != kind) {
            continue;
        }
        if (kind == Kind::Replaces) {
            p->replaces = member->ordinal;
        }
        return p;
    }
    return std::nullopt;
}

bool UpdatePlan::nextNew(std::deque<PlannedAdd>& window, const struct stat& writingTo) {
    while (auto p = nextOfKind(Kind::New)) {
        const struct stat& st = *p->member.status;
        // An inode number is unique only within its device, so both must match.
        if (writingTo.st_ino != 0 && st.st_dev == writingTo.st_dev &&
            st.st_ino == writingTo.st_ino) {
            continue; // the new archive being written, met in the tree
        }
        window.push_back(std::move(*p));
        return true;
    }
    return false;
}

} // namespace kiri::lha
