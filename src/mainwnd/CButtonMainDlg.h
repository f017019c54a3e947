#pragma once

#include "mainwnd/ButtonPanelLayout.h"
#include "mainwnd/MainWindowBase.h"

#include <array>

class QPushButton;

namespace kiri::widgets {
class Panel3D;
}

namespace kiri::mainwnd {

// The button-panel main window (dialog 101): the contents list on the left,
// a column of eight command buttons on the right, the two totals panels
// under the list. It runs modally for the whole life of the program.
class CButtonMainDlg : public MainWindowBase {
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

    // The layout for the current client size.
    ButtonPanelLayout currentLayout() const;

    void runCommand(int command) override;
    void runAccelerator(int index) override;

    // contents::ContentsWindow
    void setArchiveTotals(const QString& text) override;
    void setMarkedTotals(const QString& text) override;
    void setCommandStates(const contents::CommandStates& states) override;

protected:
    QSize startSize() override;
    void layoutControls() override;
    void setOpenAndEndEnabled(bool on) override;
    bool opensWindowMenu(const QWidget* target) const override;

private:
    void createControls();
    void createWindowMenu();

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
};

} // namespace kiri::mainwnd
