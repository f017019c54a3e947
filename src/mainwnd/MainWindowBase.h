#pragma once

#include "app/ProfileFile.h"
#include "app/Settings.h"
#include "app/SettingsView.h"
#include "contents/ContentsWindow.h"
#include "mainwnd/MainWindowContext.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QMenu;
class QAction;

namespace kiri::app {
class WorkDirectory;
}
namespace kiri::contents {
class ContentsList;
class ContentsListView;
class DirectoryBoxDelegate;
} // namespace kiri::contents
namespace kiri::widgets {
class ContentsDelegate;
}
namespace kiri::dialogs {
struct SetupChanges;
}
namespace kiri::operations {
class ArchiveOperations;
class ContentsOperationWindow;
class OperationPrompts;
} // namespace kiri::operations
namespace kiri::viewers {
class DragAndDrop;
class EntryViewers;
class ProgramStarter;
class ViewRunOperation;
} // namespace kiri::viewers

namespace kiri::mainwnd {

// What the two main windows share: the settings of their kind, the work
// directory, the contents list with its directory box, the operations and
// their one wiring each, the window menu's always-on-top command, the
// title, the Enter and Esc keys, and the start-up and shutdown sequences.
// A window adds its own controls, layout, command states and menus.
class MainWindowBase : public QDialog, public contents::ContentsWindow {
    Q_OBJECT
public:
    MainWindowBase(MainWindowContext context, app::MainWindowKind kind, QWidget* parent);
    ~MainWindowBase() override;

    app::MainWindowKind kind() const { return kind_; }

    // The start-up sequence: settings, fonts and colours, placement, the work
    // directory, and the archive named on the command line unless
    // `openCommandLine` is false: then openCommandLineArchive() lists it, for
    // a caller that shows the window first.
    void initialise(bool openCommandLine = true);
    void openCommandLineArchive();
    // Whether the window is to start minimised (IconFlag with no archive named).
    bool startsMinimised() const;

    app::Settings& settings() { return settings_; }
    contents::ContentsList& contents() { return *contents_; }
    operations::ArchiveOperations& operations() { return *operations_; }
    contents::ContentsListView* list() const { return list_; }
    QComboBox* directoryBox() const { return directoryBox_; }
    QMenu* windowMenu() const { return windowMenu_; }
    const app::WorkDirectory* workDirectory() const { return workDirectory_.get(); }
    // Drops onto the window and drags out of its list (after initialise()).
    viewers::DragAndDrop* dragAndDrop() const { return dragAndDrop_.get(); }
    bool windowActive() const { return windowActive_; }
    bool isTopmost() const;
    bool alwaysOnTopChecked() const { return topChecked_; }
    int baseUnitX() const { return bx_; }
    int baseUnitY() const { return by_; }
    // The title the window shows: the whole path, or only the file name
    // while minimised.
    QString titleFor(bool minimised) const;

    // Esc closes the window only while this is set (an extraction clears it).
    void setEscapeCloses(bool on) { escapeCloses_ = on; }
    bool escapeCloses() const { return escapeCloses_; }

    // Whether the shutdown has run (the window ended).
    bool hasEnded() const { return shutDown_; }

    // Runs a window menu command as if it was chosen.
    virtual void runCommand(int command) = 0;
    // Runs accelerator `index` (0 open ... 8 option settings) for this
    // window: commands 1 to 6 only while they are available.
    virtual void runAccelerator(int index) = 0;

    // The commands, each wired once for both windows.
    void openCommand();
    void extractCommand();
    void packCommand();
    void deleteCommand();
    void selectAllCommand();
    void sortCommand();
    void helpContentsCommand();
    void versionCommand();
    // The setup dialog, its changes applied at once; the association dialog
    // for the first marked entry's name (or the context's stand-ins).
    void optionSettingsCommand();
    void associationsCommand();
    // Applies what the setup dialog changed: the menu type message, the
    // subdirectory view, the always-on-top mark, the list's font and colours.
    void applySetup(const dialogs::SetupChanges& changes);
    // The close sequence: pending changes checked, then the dialog ends with 1.
    void closeSequence();
    // The view and run commands on the first marked entry.
    void viewEntry();
    void runEntry();
    // The first marked entry's file name; empty when nothing is marked.
    QString firstMarkedFileName() const;

    // Font, colours and the list's measures again from this window's keys,
    // after the settings changed (the setup dialog).
    void applyListLook();

    // contents::ContentsWindow (the totals panels and the command states
    // are the window's own)
    void setCaption(const QString& caption) override;
    void setDirectoryItems(const QStringList& items) override;
    void selectDirectoryItem(int index) override;
    void setListExtent(const QString& longestLine) override;
    void focusList() override;
    void setBusy(bool busy) override;
    void showError(const QString& text, const QString& title, bool beep = true) override;
    void showWarning(const QString& text, const QString& title) override;
    std::optional<contents::ArchiveChoice> chooseArchive(const QString& startDirectory,
                                                         bool dateOrder) override;
    void startInstance(const QString& path) override;
    bool pendingChangesAllowClosing() override;

public slots:
    void done(int result) override;
    void reject() override;

protected:
    // The controls the base creates; a window places them.
    void createListControls();
    // The window menu (Shift+F10, the context-menu key) and F1.
    void createWindowKeys();
    // The check mark of the always-on-top command follows `topChecked_`.
    void setTopChecked(bool checked);
    void setTopmost(bool on);

    // The window's size at start from its settings.
    virtual QSize startSize() = 0;
    virtual void layoutControls() = 0;
    // The open and end commands during a stoppable extraction.
    virtual void setOpenAndEndEnabled(bool on) = 0;
    // Whether a right click on `target` opens the window menu.
    virtual bool opensWindowMenu(const QWidget* target) const = 0;
    // Just before the command-line archive is listed.
    virtual void beforeCommandLineListing() {}
    // Whether Enter on a focused push button presses it.
    virtual bool enterPressesButtons() const { return true; }

    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    MainWindowContext context_;
    const app::MainWindowKind kind_;
    app::Settings settings_;
    app::SettingsView options_{settings_};
    std::unique_ptr<app::WorkDirectory> workDirectory_;
    std::unique_ptr<contents::ContentsList> contents_;
    std::unique_ptr<operations::OperationPrompts> prompts_;
    std::unique_ptr<operations::ContentsOperationWindow> operationWindow_;
    std::unique_ptr<operations::ArchiveOperations> operations_;
    std::unique_ptr<viewers::EntryViewers> viewers_;
    std::unique_ptr<viewers::ProgramStarter> starter_;
    std::unique_ptr<viewers::ViewRunOperation> viewRun_;
    std::unique_ptr<viewers::DragAndDrop> dragAndDrop_;

    contents::ContentsListView* list_ = nullptr;
    widgets::ContentsDelegate* delegate_ = nullptr;
    QComboBox* directoryBox_ = nullptr;
    contents::DirectoryBoxDelegate* directoryDelegate_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QAction* topAction_ = nullptr;

    int bx_ = 8;
    int by_ = 16;
    bool topChecked_ = false; // the check mark of the always-on-top command

private:
    void place();
    void updateTopmost(bool minimising);
    void refreshTitle();
    void openWindowMenu(const QPoint& globalPosition);
    void onDirectoryChosen(int index);
    // The right button released over the window or the list: view when marked.
    void rightButtonReleased();
    // `interactive`: a failure to save the settings may be told in a box.
    void shutdown(bool interactive);
    void reportSettingsWrite(const app::ProfileWriteResult& result);

    bool escapeCloses_ = true;
    bool windowActive_ = false;
    bool initialised_ = false;
    bool shutDown_ = false;
    int busyDepth_ = 0;
};

} // namespace kiri::mainwnd
