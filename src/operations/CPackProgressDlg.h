#pragma once

#include "operations/ProgressPresenter.h"
#include "operations/ProgressWindow.h"

#include <QDialog>

class QProgressBar;
class QPushButton;

namespace kiri::dialogs {
class Panel3D;
}

namespace kiri::operations {

// The modeless progress window of a pack (template 136): the archive, the
// file being packed, the percentage bar and the stop button.
class CPackProgressDlg : public QDialog, public ProgressWindow {
    Q_OBJECT
public:
    explicit CPackProgressDlg(QWidget* parent = nullptr);

    qint16 StopRequested_ = 0;
    qint16 Percent = 0;
    qint16 StopEnabled = 0;
    QString CurrentFile;
    QString ArchiveName;

    void UpdateData();

    // ProgressWindow
    void Push(const ProgressState& state) override;
    bool StopRequested() const override { return StopRequested_ != 0; }
    QWidget* InputWindow() override { return this; }

public slots:
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    dialogs::Panel3D* archive_ = nullptr; // IDC_LHANAME
    dialogs::Panel3D* file_ = nullptr;    // IDC_FILE
    QProgressBar* graph_ = nullptr;       // IDC_GRAPH
    QPushButton* stop_ = nullptr;         // IDC_COMMAND3D2
    ProgressPresenter presenter_{*this};
};

} // namespace kiri::operations
