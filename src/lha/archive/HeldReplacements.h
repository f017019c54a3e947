#pragma once

#include "lha/archive/ReplacementSource.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kiri::lha {

// Replacements held from the plan to the write in few bytes each (no
// status: the writer takes the file's own), sorted by the member replaced.
class HeldReplacements : public ReplacementSource {
public:
    void add(std::size_t replaces, std::string source, std::string archivePath, std::uint64_t size);
    // Puts them in the old members' order, once all are added.
    void sort();
    std::size_t size() const { return held_.size(); }
    void clear() { held_ = {}; }

    bool next(std::deque<PlannedAdd>& window) override;
    bool exhausted() const override { return next_ == held_.size(); }
    bool readsSource() const override { return false; }

private:
    struct Held {
        std::size_t replaces = 0; // the old member's number
        std::string source;
        std::string archivePath;
        std::uint64_t size = 0;
    };
    std::vector<Held> held_;
    std::size_t next_ = 0;
};

} // namespace kiri::lha
