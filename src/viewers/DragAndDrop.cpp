/*
 * Joins the two directions of file dragging for one window: a FileDropHandler takes drops in, and
 * a ContentsDragFilter on the list serves drags out. The filter gets a factory that copies the
 * marked entries and returns a producer; running the producer calls extract, which unpacks those
 * copies through DragOutExtraction. A failure text found there is shown later from the event loop,
 * after the files have been returned.
 */
#include "viewers/DragAndDrop.h"

#include "operations/OperationPrompts.h"
#include "operations/OperationWindow.h"
#include "viewers/ContentsDragFilter.h"
#include "viewers/DragOutExtraction.h"

#include <QTimer>
#include <QWidget>

namespace kiri::viewers {

std::unique_ptr<DragAndDrop> DragAndDrop::Install(QAbstractItemView& list, FileDropParts parts) {
    return std::unique_ptr<DragAndDrop>(new DragAndDrop(list, parts));
}

DragAndDrop::DragAndDrop(QAbstractItemView& list, FileDropParts parts)
    : parts_(parts), drops_(std::make_unique<FileDropHandler>(parts)) {
    // The entries marked when the drag starts are the ones handed over,
    // however late the target asks.
    auto producerForDrag = [this]() -> DragOutMimeData::Producer {
        std::vector<contents::ArchiveEntry> marked;
        for (const contents::ArchiveEntry* entry : parts_.operationWindow.MarkedEntries()) {
            // Copied by value: the producer may run later and must not depend on the window's own
            // entry objects still being there.
            marked.push_back(*entry);
        }
        return [this, marked = std::move(marked)] { return extract(marked); };
    };
    drags_ = std::make_unique<ContentsDragFilter>(list, parts.kind, producerForDrag);
}

// Defined here, where ContentsDragFilter is a complete type, which unique_ptr needs to delete it;
// the header only declares the class.
DragAndDrop::~DragAndDrop() = default;

DragOutFiles DragAndDrop::extract(const std::vector<contents::ArchiveEntry>& entries) {
    std::vector<const contents::ArchiveEntry*> pointers;
    pointers.reserve(entries.size());
    for (const contents::ArchiveEntry& entry : entries) {
        pointers.push_back(&entry);
    }
    DragOutExtraction extraction(parts_.door, parts_.operationWindow);
    DragOutFiles files = extraction.Extract(pointers);
    if (!files.failure.isEmpty()) {
        // Told once the target has had its answer: a message box now would
        // keep it waiting.
        QTimer::singleShot(0, parts_.window, [this, text = files.failure] { tellFailure(text); });
    }
    return files;
}

void DragAndDrop::tellFailure(const QString& text) {
    parts_.prompts.Message(text, QStringLiteral("ｷﾘｺ"), operations::MessageIcon::Stop,
                           operations::MessageButtons::Ok, true);
    parts_.operationWindow.FocusList();
}

} // namespace kiri::viewers
