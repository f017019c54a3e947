#pragma once

#include "contents/ArchiveEntry.h"
#include "viewers/DragOutExtraction.h"
#include "viewers/FileDropHandler.h"

#include <QString>
#include <memory>
#include <vector>

class QAbstractItemView;

namespace kiri::viewers {

class ContentsDragFilter;

// Drag and drop for one main window: files dropped onto the window, and
// the marked entries of its contents list dragged out. Both main windows
// make it the same way, after their operations exist.
class DragAndDrop {
public:
    // `list` is the window's contents list; everything else comes with
    // `parts`. Lives as long as the window's operations.
    static std::unique_ptr<DragAndDrop> Install(QAbstractItemView& list, FileDropParts parts);

    ~DragAndDrop();
    DragAndDrop(const DragAndDrop&) = delete;
    DragAndDrop& operator=(const DragAndDrop&) = delete;

    FileDropHandler& Drops() { return *drops_; }

private:
    DragAndDrop(QAbstractItemView& list, FileDropParts parts);
    DragOutFiles extract(const std::vector<contents::ArchiveEntry>& entries);
    void tellFailure(const QString& text);

    FileDropParts parts_;
    std::unique_ptr<FileDropHandler> drops_;
    std::unique_ptr<ContentsDragFilter> drags_;
};

} // namespace kiri::viewers
