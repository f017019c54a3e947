#pragma once

#include "app/Settings.h"

#include <QString>
#include <QStringList>
#include <memory>

class QSocketNotifier;

namespace kiri::mainwnd {
class AcceleratorFilter;
class CButtonMainDlg;
class CMenuMainDlg;
class MainWindowBase;
} // namespace kiri::mainwnd

namespace kiri::app {

class ArchiverLibrary;
class ProfileFile;
class InstanceSlot;

// The application: chooses the main window from MenuType, runs it modally
// for the program's life, and ends when it closes.
class CArchiverApp {
public:
    // What the command line asks for.
    struct CommandLine {
        enum class Action { Run, Help, Version, Error } action = Action::Run;
        QString archive; // the archive to open; empty when none
        QString error;   // Action::Error: what was wrong
    };
    static CommandLine ParseCommandLine(const QStringList& arguments);
    static QString HelpText();
    static QString VersionText();
    // The application's name and version, set once the QApplication exists.
    static void NameApplication();
    // Starts listing the archive of `commandLine` through `door` at once, on
    // a thread of its own, for the window to take when it lists it, sorted
    // as the settings in `profilePath` (empty: the default place) sort; nothing
    // for an empty line or a ZIP archive without the module. Call it once the
    // QApplication exists (the door asks it which thread a run is on);
    // DropListing() must come before the door goes.
    static void StartListing(ArchiverLibrary& door, const QString& commandLine,
                             const QString& profilePath = {});
    // Drops a listing the window did not take, waiting for its run.
    static void DropListing();

    // Where a copy keeps its files; empty fields take the default places.
    struct Places {
        QString profilePath;   // KIRI.INI
        QString slotDirectory; // the instance slots
        QString workParent;    // where the work directory is made
        // The program started for further archives; empty starts none.
        QString programPath;
    };

    CArchiverApp(ArchiverLibrary& door, QString commandLine, Places places);
    ~CArchiverApp();
    CArchiverApp(const CArchiverApp&) = delete;
    CArchiverApp& operator=(const CArchiverApp&) = delete;

    // The window that runs: the menu window for a MenuType of 0, else the
    // button-panel window.
    MainWindowKind mainWindowKind() const { return kind_; }
    qint16 menuType() const { return menuType_; }
    mainwnd::MainWindowBase& mainWindow() { return *window_; }
    // The running window as its kind; only for the kind that runs.
    mainwnd::CButtonMainDlg& buttonWindow();
    mainwnd::CMenuMainDlg& menuWindow();
    const InstanceSlot& slot() const { return *slot_; }

    // Initialises the chosen window and runs it modally; returns its result.
    int Run();
    // Initialises the chosen window and shows it without a loop of its own
    // (tests drive it).
    void Start();

    // SIGTERM, SIGINT and SIGHUP end the window the way its close command
    // does (placement and settings saved, work directory removed).
    void EndOnTerminationSignals();

private:
    ArchiverLibrary& door_;
    QString commandLine_;
    std::unique_ptr<ProfileFile> profile_;
    std::unique_ptr<InstanceSlot> slot_;
    std::unique_ptr<mainwnd::MainWindowBase> window_;
    // Why MenuType did not choose a window; told once the window is up.
    QString menuTypeProblem_;
    std::unique_ptr<QSocketNotifier> signalNotifier_;
    MainWindowKind kind_ = MainWindowKind::ButtonPanel;
    qint16 menuType_ = 1;
};

} // namespace kiri::app
