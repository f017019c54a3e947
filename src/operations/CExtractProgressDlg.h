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

// The modeless progress window of an extraction (template 113): the
// archive, the destination, the file being extracted, the percentage bar
// and the stop button, which serves while the library runs in background
// mode. Its caption is set by the extraction.
class CExtractProgressDlg : public QDialog, public ProgressWindow {
    Q_OBJECT
public:
    explicit CExtractProgressDlg(QWidget* parent = nullptr);

    qint16 StopRequested_ = 0;
    qint16 Percent = 0;
    qint16 StopEnabled = 0;
    QString CurrentFile;
    QString ArchiveName;
    QString Destination;

    // Pushes the members to the controls.
    void UpdateData();

    // ProgressWindow
    void Push(const ProgressState& state) override;
    bool StopRequested() const override { return StopRequested_ != 0; }
    QWidget* InputWindow() override { return this; }

public slots:
    // Esc does not close a progress window; the run ends it.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onStop();

    dialogs::Panel3D* archive_ = nullptr;     // IDC_LHANAME
    dialogs::Panel3D* destination_ = nullptr; // IDC_UNPACKDIR
    dialogs::Panel3D* file_ = nullptr;        // IDC_FILE
    QProgressBar* graph_ = nullptr;           // IDC_GRAPH
    QPushButton* stop_ = nullptr;             // IDC_COMMAND3D1
    ProgressPresenter presenter_{*this};
};

} // namespace kiri::operations
