#pragma once

#include "lha/Archive.h"

#include <cstddef>
#include <vector>

namespace kiri::lha {

// UpdateRequest::add as a source: of one path given twice, the later file
// goes in, in the earlier one's place.
class ListedAdditions : public AdditionSource {
public:
    explicit ListedAdditions(const std::vector<NewMember>& list);
    void rewind() override { next_ = 0; }
    const NewMember* next() override;

private:
    const std::vector<NewMember>& list_;
    std::vector<std::size_t> order_;
    std::size_t next_ = 0;
};

} // namespace kiri::lha
