#pragma once

#include <QString>
#include <vector>

namespace kiri::operations {

// The members opened from the work directory, each with the date and time
// the listing gave it ("YY-MM-DD HH:MM:SS"), so that an edited copy can be
// told by its modification time. Filled by viewing, read and emptied by the
// update check. Holds as many as were viewed.
class ViewedEntries {
public:
    struct Slot {
        // The member's path ("src/main.c"); the copy is work directory + Name.
        QString Name;
        QString Stamp; // EntryDateTime of its entry

        bool operator==(const Slot&) const = default;
    };

    // Records a viewed entry; a path seen before takes the newer stamp.
    void Add(const QString& name, const QString& stamp);
    void Clear() { slots_.clear(); }
    bool IsEmpty() const { return slots_.empty(); }
    const std::vector<Slot>& Slots() const { return slots_; }

private:
    std::vector<Slot> slots_;
};

} // namespace kiri::operations
