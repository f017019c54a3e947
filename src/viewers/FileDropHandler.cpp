/*
 * Receives file drops for one window and carries them out. The constructor makes the window accept
 * drops and installs this object as its event filter; eventFilter answers enter and move events
 * itself and passes a drop to the drop method, which reads the data at once and queues the rest on
 * the event loop. The queued call brings the window forward, reports vanished paths and gives the
 * remaining items to Handle, which lets DropRule choose the steps and runs them in order.
 */
#include "viewers/FileDropHandler.h"

#include "app/ArchiverLibrary.h"
#include "contents/ContentsList.h"
#include "contents/ContentsWindow.h"
#include "operations/ArchiveOperations.h"
#include "operations/OperationPrompts.h"
#include "operations/OperationWindow.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace kiri::viewers {

namespace {

const QString ProgramTitle = QStringLiteral("ｷﾘｺ");
const QString ZipMissingText = QStringLiteral("UnZip.DLLが組み込まれていません!");

bool ModifierHeld(Qt::KeyboardModifiers modifiers) {
    return (modifiers & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier)) != 0;
}

} // namespace

FileDropHandler::FileDropHandler(FileDropParts parts) : parts_(parts) {
    parts_.window->setAcceptDrops(true);
    parts_.window->installEventFilter(this);
}

std::vector<DroppedItem> FileDropHandler::ItemsOf(const QMimeData& data, QStringList* vanished) {
    std::vector<DroppedItem> items;
    for (const QUrl& url : data.urls()) {
        // Only file: URIs name files here; the URL is percent-decoded.
        if (!url.isLocalFile()) {
            continue;
        }
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        // Missing paths are left out of the result either way; a caller that passes null is just
        // not told about them.
        if (!info.exists()) {
            if (vanished) {
                *vanished << path;
            }
            continue;
        }
        items.push_back({path, info.isDir()});
    }
    return items;
}

bool FileDropHandler::acceptable(const QDropEvent& event) const {
    // kiri's own drag: dropping the list onto its own window changes nothing.
    if (event.source() != nullptr || !event.mimeData()->hasUrls()) {
        return false;
    }
    // One local file among the URLs is enough; ItemsOf leaves out the others later.
    for (const QUrl& url : event.mimeData()->urls()) {
        if (url.isLocalFile()) {
            return true;
        }
    }
    return false;
}

bool FileDropHandler::eventFilter(QObject* watched, QEvent* event) {
    if (watched != parts_.window) {
        return false;
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (acceptable(*drag)) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // True keeps the event from reaching the window, whose own handling could change the
        // answer just given.
        return true;
    }
    case QEvent::Drop:
        drop(*static_cast<QDropEvent*>(event));
        return true;
    default:
        return false;
    }
}

void FileDropHandler::drop(QDropEvent& event) {
    if (!acceptable(event)) {
        event.ignore();
        return;
    }
    // The data is read while the drop lasts; the work runs once the source
    // has been told the drop is done, so that no question holds it.
    QStringList vanished;
    std::vector<DroppedItem> items = ItemsOf(*event.mimeData(), &vanished);
    // Read now, since the keys may be released before the queued work runs. Alt, Ctrl or Shift
    // counts when either the event or the keyboard query reports it.
    const bool modifierHeld =
        ModifierHeld(event.modifiers() | QGuiApplication::queryKeyboardModifiers());
    event.setDropAction(Qt::CopyAction);
    event.accept();
    // With `this` as context, the call is dropped if the handler is destroyed first. What it needs
    // is captured by value, because the event is gone by then.
    QTimer::singleShot(0, this, [this, items = std::move(items), vanished, modifierHeld] {
        restoreWindow();
        if (!vanished.isEmpty()) {
            parts_.contentsWindow.showError(
                QStringLiteral("ドロップされたファイルが見つかりません。\n") + vanished.join(u'\n'),
                ProgramTitle);
        }
        // Runs even when every item has vanished: Decide then gives no steps, and only the focus
        // goes back to the list.
        Handle(items, modifierHeld);
    });
}

void FileDropHandler::restoreWindow() {
    QWidget* window = parts_.window;
    if (window->isMinimized()) {
        window->showNormal();
    }
    window->raise();
    window->activateWindow();
}

void FileDropHandler::Handle(const std::vector<DroppedItem>& items, bool modifierHeld) {
    // Read once before the steps run, so an OpenHere step does not alter the choice of those after
    // it.
    DropRule::Window window;
    window.openKind = parts_.contents.ArchiveKind();
    window.zipAvailable = parts_.door.zipAvailable();
    const std::vector<DropStep> steps = DropRule::Decide(items, modifierHeld, window);
    // Counts the dropped items, not the steps: an archive dropped with a text file gives one
    // OpenHere step but is not single.
    const bool single = items.size() == 1;
    for (const DropStep& step : steps) {
        switch (step.kind) {
        case DropStep::Kind::OpenHere:
            // A refused opening ends the whole drop: no copies are started for further archives,
            // and the focus is not moved.
            if (!openHere(step.paths.front(), single)) {
                return;
            }
            break;
        case DropStep::Kind::StartCopy:
            parts_.contentsWindow.startInstance(step.paths.front());
            break;
        case DropStep::Kind::ZipMissing:
            parts_.contentsWindow.showError(ZipMissingText, ProgramTitle);
            break;
        case DropStep::Kind::PackFiles:
            // One file dropped: the archive is listed again however the
            // packing ended.
            if (!parts_.operations.PackDroppedFiles(step.paths, false) && single) {
                parts_.operationWindow.ListArchive();
            }
            break;
        case DropStep::Kind::PackDirectory:
            packDirectory(step.paths.front());
            break;
        }
    }
    parts_.contentsWindow.focusList();
}

bool FileDropHandler::openHere(const QString& path, bool single) {
    // As the open command: edited copies offered for packing back, the
    // changed new archive for saving; a cancelled save keeps the archive.
    if (!parts_.contentsWindow.pendingChangesAllowClosing()) {
        return false;
    }
    // The second argument is true only for a single dropped item in the button window.
    parts_.contents.OpenChosenArchive(path, single && parts_.kind.StatesAfterSingleListing());
    return true;
}

void FileDropHandler::packDirectory(const QString& path) {
    const QString question = QStringLiteral("ｻﾌﾞﾃﾞｨﾚｸﾄﾘ '") + path +
                             QStringLiteral("' 以下を圧縮します。\n") +
                             QStringLiteral("              よろしいですか？");
    const operations::MessageAnswer answer = parts_.prompts.Message(
        question, QStringLiteral("ｻﾌﾞﾃﾞｨﾚｸﾄﾘのドロップ"), operations::MessageIcon::Information,
        operations::MessageButtons::OkCancel, true);
    if (answer != operations::MessageAnswer::Ok) {
        return;
    }
    // Set only after the user has agreed, so a cancelled question leaves the earlier path in
    // place.
    parts_.settings.PackPath = path;
    if (!parts_.operations.PackDroppedFiles({path}, true)) {
        parts_.operationWindow.ListArchive();
    }
}

} // namespace kiri::viewers
