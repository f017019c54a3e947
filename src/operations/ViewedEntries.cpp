#include "operations/ViewedEntries.h"

namespace kiri::operations {

void ViewedEntries::Add(const QString& name, const QString& stamp) {
    for (Slot& slot : slots_) {
        if (slot.Name == name) {
            // Viewing again extracts the member again over the copy.
            slot.Stamp = stamp;
            return;
        }
    }
    slots_.push_back({name, stamp});
}

} // namespace kiri::operations
