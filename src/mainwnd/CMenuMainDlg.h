#pragma once

#include "mainwnd/MainWindowBase.h"
#include "mainwnd/MenuCommandStates.h"
#include "mainwnd/MenuWindowLayout.h"

#include <array>
#include <map>

class QMenuBar;

namespace kiri::viewers {
class ViewerToolButton;
}
namespace kiri::widgets {
class Panel3D;
}

namespace kiri::mainwnd {

// The menu main window (dialog 133): a pull-down menu, a row of tool
// buttons drawn from pictures, the contents list below them and the two
// totals panels under the list. It offers the button-panel window's
// operations with its own list look (the keys ending in 2) and size (MainW x
// MainH).
class CMenuMainDlg : public MainWindowBase {
    Q_OBJECT
public:
    // Menu 133's commands and the window menu's one command.
    enum Command : int {
        FileOpen = 32769,
        Exit = 32770,
        Extract = 32771,
        Pack = 32772,
        Delete = 32773,
        View = 32774,
        SelectAll = 32776,
        OptionSettings = 32777,
        Associations = 32778,
        HelpContents = 32779,
        HelpOnHelp = 32780,
        VersionInformation = 32781,
        Sort = 32787,
        RunByAssociation = 32789,
        AlwaysOnTop = 0xEFFF,
    };

    explicit CMenuMainDlg(MainWindowContext context, QWidget* parent = nullptr);
    ~CMenuMainDlg() override;

    QMenuBar* menuBar() const { return menuBar_; }
    // The menu item of a command of menu 133 (or the window menu's).
    QAction* commandAction(int command) const;
    // The tool button named by its picture ("OPEN", "UNPACK", ...).
    viewers::ViewerToolButton* toolButton(const QString& name) const;
    // The layout for the current client size (below the menu bar).
    MenuWindowLayout currentLayout() const;

    void runCommand(int command) override;
    void runAccelerator(int index) override;

    // contents::ContentsWindow
    void setArchiveTotals(const QString& text) override;
    void setMarkedTotals(const QString& text) override;
    void setCommandStates(const contents::CommandStates& states) override;

protected:
    QSize templateSize() const;
    QSize startSize() override;
    void layoutControls() override;
    void setOpenAndEndEnabled(bool on) override;
    bool opensWindowMenu(const QWidget* target) const override;
    void beforeCommandLineListing() override;
    bool enterPressesButtons() const override { return false; }

private:
    void createMenu();
    void createToolBar();
    void createPanels();
    void createWindowMenu();
    void applyStates(const MenuCommandStates& states);

    QMenuBar* menuBar_ = nullptr;
    std::map<int, QAction*> actions_;
    std::array<viewers::ViewerToolButton*, MenuWindowLayout::ToolCount> tools_{};
    widgets::Panel3D* archiveTotals_ = nullptr; // IDC_FILESIZE
    widgets::Panel3D* markedTotals_ = nullptr;  // IDC_FILESEL
    widgets::Panel3D* toolBar_ = nullptr;       // IDC_PANEL3D1
    widgets::Panel3D* listFrame_ = nullptr;     // IDC_PANEL3D4
};

} // namespace kiri::mainwnd
