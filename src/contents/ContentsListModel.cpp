/*
 * Serves the shown entries to Qt's views as one flat column of text lines; it holds only pointers,
 * so the entries must outlive their stay here.
 */
#include "contents/ContentsListModel.h"

namespace kiri::contents {

ContentsListModel::ContentsListModel(QObject* parent) : QAbstractListModel(parent) {
}

int ContentsListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is itself a line, and lines have no children.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant ContentsListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) {
        return {};
    }
    return entryAt(index.row()).Line();
}

void ContentsListModel::setEntries(std::vector<const ArchiveEntry*> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

void ContentsListModel::clear() {
    setEntries({});
}

} // namespace kiri::contents
