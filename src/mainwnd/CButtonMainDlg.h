#pragma once

#include "app/ProfileFile.h"
#include "app/Settings.h"
#include "app/SettingsView.h"
#include "contents/ContentsWindow.h"
#include "mainwnd/ButtonPanelLayout.h"
#include "mainwnd/MainWindowContext.h"

#include <QDialog>
#include <array>
#include <memory>

class QComboBox;
class QMenu;
class QAction;
class QPushButton;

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
class Panel3D;
} // namespace kiri::widgets
namespace kiri::operations {
class ArchiveOperations;
class ContentsOperationWindow;
class OperationPrompts;
} // namespace kiri::operations
namespace kiri::viewers {
class EntryViewers;
class ProgramStarter;
class ViewRunOperation;
} // namespace kiri::viewers

namespace kiri::mainwnd {

// The button-panel main window (dialog 101): the contents list on the left,
// a column of eight command buttons on the right, the two totals panels
// under the list. It runs modally for the whole life of the program.
class CButtonMainDlg : public QDialog, public contents::ContentsWindow {
    Q_OBJECT
public:
    // Window menu commands, numbered as the system menu's were.
    enum Command : int {
        OptionSettings = 0xEFFB,
        HelpContents = 0xEFFC,
        Associations = 0xEFFD,
        VersionInformation = 0xEFFE,
        AlwaysOnTop = 0xEFFF,
    };

    explicit CButtonMainDlg(MainWindowContext context, QWidget* parent = nullptr);
    ~CButtonMainDlg() override;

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
    bool windowActive() const { return windowActive_; }
    bool isTopmost() const;
    bool alwaysOnTopChecked() const { return topChecked_; }
    // The layout for the current client size.
    ButtonPanelLayout currentLayout() const;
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
    void runCommand(int command);
    // The close sequence: pending changes checked, then the dialog ends with 1.
    void closeSequence();
    // The view and run commands on the first marked entry.
    void viewEntry();
    void runEntry();

    // contents::ContentsWindow
    void setArchiveTotals(const QString& text) override;
    void setMarkedTotals(const QString& text) override;
    void setCommandStates(const contents::CommandStates& states) override;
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
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createWindowMenu();
    void applyListLook();
    void place();
    void layoutControls();
    void updateTopmost(bool minimising);
    void setTopmost(bool on);
    void refreshTitle();
    void openWindowMenu(const QPoint& globalPosition);
    void onSort();
    void onDirectoryChosen(int index);
    // The right button released over the window or the list: view when marked.
    void rightButtonReleased();
    // `interactive`: a failure to save the settings may be told in a box.
    void shutdown(bool interactive);
    void reportSettingsWrite(const app::ProfileWriteResult& result);

    MainWindowContext context_;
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

    std::array<QPushButton*, ButtonPanelLayout::ButtonCount> buttons_{};
    QPushButton* open_ = nullptr;               // IDC_FILEOPEN
    QPushButton* unpack_ = nullptr;             // IDC_UNPACK
    QPushButton* pack_ = nullptr;               // IDC_PACK
    QPushButton* erase_ = nullptr;              // IDC_DELETE
    QPushButton* view_ = nullptr;               // IDC_VIEW
    QPushButton* selAll_ = nullptr;             // IDC_SELALL
    QPushButton* sort_ = nullptr;               // IDC_SORT
    QPushButton* end_ = nullptr;                // IDC_END
    widgets::Panel3D* markedTotals_ = nullptr;  // IDC_FILESELECT
    widgets::Panel3D* archiveTotals_ = nullptr; // IDC_FILESIZE
    widgets::Panel3D* listFrame_ = nullptr;     // IDC_PANEL3D4
    widgets::Panel3D* buttonFrame_ = nullptr;   // IDC_PANEL3D1
    contents::ContentsListView* list_ = nullptr;
    widgets::ContentsDelegate* delegate_ = nullptr;
    QComboBox* directoryBox_ = nullptr;
    contents::DirectoryBoxDelegate* directoryDelegate_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QAction* topAction_ = nullptr;

    int bx_ = 8;
    int by_ = 16;
    bool escapeCloses_ = true;
    bool topChecked_ = false; // the check mark of the always-on-top command
    bool windowActive_ = false;
    bool initialised_ = false;
    bool shutDown_ = false;
    int busyDepth_ = 0;
};

} // namespace kiri::mainwnd
