#pragma once

#include "operations/ProgressWindow.h"

#include <QDialog>

namespace kiri::widgets {
class Panel3D;
}

namespace kiri::operations {

// The small modeless wait window (template 142): one panel filling the
// window shows the message.
class CWaitDlg : public QDialog, public WaitWindow {
    Q_OBJECT
public:
    explicit CWaitDlg(QWidget* parent = nullptr);

    QString Message;
    void UpdateData();

    // WaitWindow
    void Show(const QString& caption, const QString& message) override;

public slots:
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    widgets::Panel3D* panel_ = nullptr; // IDC_PANEL3D1
};

} // namespace kiri::operations
