#pragma once

#include <QDialog>

namespace kiri::widgets {
class Panel3D;
}

namespace kiri::app {

// The about box (dialog 100): the program's name, picture and version.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

private:
    widgets::Panel3D* versionPanel_ = nullptr; // IDC_VERNO
};

} // namespace kiri::app
