#pragma once

// The plan of a change: which files of an addition are new, which replace
// an old member, which are left out as not newer, and which old members are
// removed. The writers (ArchiveAppender, ArchiveRewriter) then take the
// files from it in the order they write them.
//
// A change must run in memory that does not grow with the archive nor with
// the addition: an archive of millions of members and a tree of millions of
// files are changed like small ones. So the plan holds no list of files, and
// what it knows of the old archive comes from one of several sources, each
// holding only what its case needs:
//
//   IndexedMembers  the archive's index, when it has at most
//                   UpdateRequest::indexMemberLimit members: a path is
//                   looked up in the caller's name tables or in a map made
//                   once. The index is kept for the next command.
//   WalkedMembers   a larger archive, walked header by header once to plan
//                   (keeping only the members whose path's hash an addition
//                   or removal names) and once more to copy it.
//   LastWalk        the hashes of every path of the archive walked last, for
//                   an addition of new names only to the same unchanged
//                   file (the application adds one file per command): no
//                   path wanted is among them, so nothing is walked.
//
// The additions are read from their AdditionSource once to plan and again
// to write. Replacements must be written in the old members' order, which
// need not be the files' order: up to a bound they are held from the plan
// (HeldReplacements); beyond it, when the files came in their members'
// order, they are read from the source a third time while the archive is
// copied (StreamedReplacements); otherwise all of them are held.
//
// UpdateArchive.cpp picks the source: the index when the archive fits the
// limit, else the last walk when it describes the file and the change only
// adds, else a new walk.

#include "lha/Archive.h"
#include "lha/archive/HeldReplacements.h"
#include "lha/archive/OldMembers.h"
#include "lha/archive/PlannedAdd.h"
#include "lha/archive/StreamedReplacements.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kiri::lha {

class UpdatePlan {
public:
    enum class Kind { New, Replaces, NotNewer };

    // `old`: the old archive's members, null when the change creates it.
    UpdatePlan(const UpdateRequest& request, AdditionSource& source, OldMembers* old);
    UpdatePlan(const UpdatePlan&) = delete;
    UpdatePlan& operator=(const UpdatePlan&) = delete;

    // Marks the removals, then reads the additions once to classify them.
    void make();

    bool changesNothing() const {
        return newNames_ == 0 && replacements_ == 0 && result_.removed.empty();
    }
    // Whether old members go or are replaced: the archive is then rewritten.
    bool changesOldMembers() const { return !result_.removed.empty() || replacements_ > 0; }
    bool removed(std::size_t ordinal) const { return removed_[ordinal]; }
    // The bytes of the files to write, as planned.
    std::uint64_t totalBytes() const { return total_; }

    AdditionSource& source() { return source_; }
    // The next file of the source that is of `kind` now (with the member it
    // replaces). One that could not be read when planned is not taken.
    std::optional<PlannedAdd> nextOfKind(Kind kind);
    // The next file under a new name into `window`, passing over the file
    // `writingTo` (a new archive met in the tree; st_ino 0 for none).
    bool nextNew(std::deque<PlannedAdd>& window, const struct stat& writingTo);
    ReplacementSource& replacements();

    // A member written (added or replacing one) or left out as not newer.
    void told(const std::string& path, UpdateRequest::Told told);
    void failed(std::string failure) { result_.failures.push_back(std::move(failure)); }
    const UpdateResult& result() const { return result_; }
    UpdateResult takeResult() { return std::move(result_); }

private:
    // The member of a path in the old archive (of several, the last), not removed.
    std::optional<OldMembers::Found> existing(const std::string& key);
    // A file to add as planned: its lstat and stored path; nothing (after
    // recording the failure) when it cannot be.
    std::optional<PlannedAdd> planned(const NewMember& add);
    Kind kindOf(const PlannedAdd& add, std::optional<OldMembers::Found>& member);
    void markRemoved(std::size_t ordinal, const std::string& path);
    void removeByName();
    void classifyAdditions();
    // After the pass: held, streamed, or all of them held.
    void chooseReplacements(bool inOrder);

    const UpdateRequest& request_;
    AdditionSource& source_;
    OldMembers* old_;
    std::vector<bool> removed_; // per old member
    HeldReplacements held_;
    std::optional<StreamedReplacements> streamed_;
    std::size_t replacements_ = 0; // planned; all of them held, or none
    std::size_t newNames_ = 0;
    std::uint64_t total_ = 0;
    // Files whose lstat failed when planned: not added when they reappear.
    std::set<std::string> failedKeys_;
    UpdateResult result_;
};

} // namespace kiri::lha
