#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace kiri::app {
class ArchiverLibrary;
class ProfileFile;
class InstanceSlot;
} // namespace kiri::app
namespace kiri::operations {
class OperationPrompts;
}
namespace kiri::viewers {
class EntryViewers;
class ProgramStarter;
} // namespace kiri::viewers

namespace kiri::mainwnd {

// Makes what the operations ask of the user, over the given main window.
using PromptsFactory = std::function<std::unique_ptr<operations::OperationPrompts>(
    QWidget* mainWindow, const QString& profilePath)>;

// Makes the built-in viewers the view and run commands show entries in.
using ViewersFactory = std::function<std::unique_ptr<viewers::EntryViewers>(QWidget* mainWindow)>;
// Makes what starts editors, programs and applications.
using StarterFactory = std::function<std::unique_ptr<viewers::ProgramStarter>()>;

// What the application hands to the main window it runs: the archiver
// door, KIRI.INI, this copy's instance slot, and the command line.
struct MainWindowContext {
    app::ArchiverLibrary& door;
    app::ProfileFile& profile;
    const app::InstanceSlot& slot;
    // The archive named on the command line; empty when none.
    QString commandLine;
    // Where the work directory is made; empty: $TMPDIR, else /tmp.
    QString workParent;
    // The running program, for InstDir and for starting further copies.
    QString programPath;
    // Empty: message boxes and the program's dialogs (MessageBoxPrompts).
    PromptsFactory prompts = {};
    // Empty: the view and run commands are not bound.
    ViewersFactory viewers = {};
    // Empty: programs start detached (DetachedProgramStarter).
    StarterFactory starter = {};
    // Runs in place of the setup dialog over `window` when set (tests that
    // only follow a command's way); empty: the setup dialog, applied at once.
    std::function<void(QWidget* window)> openSetup = {};
    // Runs in place of the association dialog over `window` for `fileName`
    // (the first marked entry's, or empty) when set; empty: the dialog.
    std::function<void(QWidget* window, const QString& fileName)> openAssociations = {};
};

} // namespace kiri::mainwnd
