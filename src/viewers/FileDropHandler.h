#pragma once

#include "viewers/DragDropWindowKind.h"
#include "viewers/DropRule.h"

#include <QObject>
#include <vector>

class QDropEvent;
class QMimeData;

namespace kiri::app {
class ArchiverLibrary;
}
namespace kiri::contents {
class ContentsList;
class ContentsWindow;
} // namespace kiri::contents
namespace kiri::operations {
class ArchiveOperations;
class OperationPrompts;
class OperationWindow;
} // namespace kiri::operations

namespace kiri::viewers {

// What a drop onto a main window works with.
struct FileDropParts {
    QWidget* window = nullptr;
    DragDropWindowKind kind;
    app::ArchiverLibrary& door;
    app::Settings& settings;
    contents::ContentsList& contents;
    contents::ContentsWindow& contentsWindow;
    operations::ArchiveOperations& operations;
    operations::OperationWindow& operationWindow;
    operations::OperationPrompts& prompts;
};

// Files dropped onto a main window from another program: local files of a
// "text/uri-list" are opened or packed by DropRule. A drop of the window's
// own drag changes nothing.
class FileDropHandler : public QObject {
    Q_OBJECT
public:
    explicit FileDropHandler(FileDropParts parts);

    // The local files of a drop, in order; a missing file is left out and
    // told in `vanished`.
    static std::vector<DroppedItem> ItemsOf(const QMimeData& data, QStringList* vanished = nullptr);
    // Runs what the rule decides for `items`, as a drop does.
    void Handle(const std::vector<DroppedItem>& items, bool modifierHeld);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool acceptable(const QDropEvent& event) const;
    void drop(QDropEvent& event);
    void restoreWindow();
    bool openHere(const QString& path, bool single);
    void packDirectory(const QString& path);

    FileDropParts parts_;
};

} // namespace kiri::viewers
