#pragma once

#include "contents/ArchiveEntry.h"

#include <QAbstractListModel>
#include <vector>

namespace kiri::contents {

// The shown entry lines of the contents list, as pointers into the entry
// store; the view draws them through ContentsDelegate.
class ContentsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ContentsListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Replaces every shown line at once (one reset, so the view lays out once).
    void setEntries(std::vector<const ArchiveEntry*> entries);
    void clear();

    const std::vector<const ArchiveEntry*>& entries() const { return entries_; }
    const ArchiveEntry& entryAt(int row) const { return *entries_[static_cast<size_t>(row)]; }

private:
    std::vector<const ArchiveEntry*> entries_;
};

} // namespace kiri::contents
