#pragma once

#include "lha/Archive.h"
#include "lha/archive/OldMembers.h"

#include <map>
#include <memory>

namespace kiri::lha {

// The old members through the archive's index: a path is looked up in the
// caller's name tables when it keeps them for this index (UpdateRequest::
// findPath), otherwise in a map of every path made on the first lookup.
class IndexedMembers : public OldMembers {
public:
    IndexedMembers(std::shared_ptr<const Archive> archive, const UpdateRequest& request);

    std::optional<Found> find(const std::string& key) override;
    const std::vector<Found>& atOffsets() const override { return atOffsets_; }
    std::size_t count() const override { return archive_->memberList().size(); }
    std::uint64_t end() const override { return archive_->endOffset(); }
    void forEach(const Visit& visit) const override;

private:
    std::shared_ptr<const Archive> archive_;
    const UpdateRequest& request_;
    std::vector<Found> atOffsets_;
    std::map<std::string, std::size_t> byPath_;
    bool mapped_ = false;
};

} // namespace kiri::lha
