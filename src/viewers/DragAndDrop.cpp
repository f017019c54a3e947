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
    auto producer = [this] {
        DragOutExtraction extraction(parts_.door, parts_.operationWindow);
        DragOutFiles files = extraction.Extract(parts_.operationWindow.MarkedEntries());
        if (!files.failure.isEmpty()) {
            // Told once the target has had its answer: a message box now
            // would keep it waiting.
            QTimer::singleShot(0, parts_.window,
                               [this, text = files.failure] { tellFailure(text); });
        }
        return files;
    };
    drags_ = std::make_unique<ContentsDragFilter>(list, parts.kind, producer);
}

DragAndDrop::~DragAndDrop() = default;

void DragAndDrop::tellFailure(const QString& text) {
    parts_.prompts.Message(text, QStringLiteral("ｷﾘｺ"), operations::MessageIcon::Stop,
                           operations::MessageButtons::Ok, true);
    parts_.operationWindow.FocusList();
}

} // namespace kiri::viewers
