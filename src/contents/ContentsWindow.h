#pragma once

#include "contents/CommandStates.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kiri::contents {

// What the file dialog of the open command hands back.
struct ArchiveChoice {
    QStringList paths;  // the chosen files, full paths, in list order
    QString currentDir; // the directory the dialog ended in
    bool dateOrder = false;
};

// What the contents operations ask of the main window that shows them. The
// windows implement it; tests script it.
class ContentsWindow {
public:
    virtual ~ContentsWindow() = default;

    virtual void setArchiveTotals(const QString& text) = 0;
    virtual void setMarkedTotals(const QString& text) = 0;
    virtual void setCommandStates(const CommandStates& states) = 0;
    virtual void setCaption(const QString& caption) = 0;
    // Refills the directory box (nothing selected) and selects one of its items.
    virtual void setDirectoryItems(const QStringList& items) = 0;
    virtual void selectDirectoryItem(int index) = 0;
    // The list scrolls sideways over this line measured in the list font plus
    // one character; an empty line sets the extent to 0.
    virtual void setListExtent(const QString& longestLine) = 0;
    virtual void focusList() = 0;
    // The wait cursor while a list is read or refilled.
    virtual void setBusy(bool busy) = 0;

    // An error box with OK, after a beep unless `beep` is false.
    virtual void showError(const QString& text, const QString& title, bool beep = true) = 0;
    // A warning box with OK, after a beep.
    virtual void showWarning(const QString& text, const QString& title) = 0;
    // The open command's file dialog (open mode); nothing when cancelled.
    virtual std::optional<ArchiveChoice> chooseArchive(const QString& startDirectory,
                                                       bool dateOrder) = 0;
    // Starts another copy of the program on `path`.
    virtual void startInstance(const QString& path) = 0;
    // The checks for edited entries and the modified new archive before
    // another archive is opened; false cancels the open command.
    virtual bool pendingChangesAllowClosing() = 0;
};

} // namespace kiri::contents
