#pragma once

#include "operations/ProgressPresenter.h"
#include "operations/ProgressWindow.h"

#include <QDialog>

class QProgressBar;
class QPushButton;

namespace kiri::widgets {
class Panel3D;
struct DialogTemplate;
} // namespace kiri::widgets

namespace kiri::operations {

// A modeless progress window built from its template: the archive
// (IDC_LHANAME), the destination where the template has one (IDC_UNPACKDIR),
// the file at work (IDC_FILE), the percentage bar (IDC_GRAPH) and the stop
// button, which serves while the library runs in background mode. Its
// caption is set by the run, which also closes it.
class ProgressDialog : public QDialog, public ProgressWindow {
    Q_OBJECT
public:
    qint16 StopRequested_ = 0;
    qint16 Percent = 0;
    qint16 StopEnabled = 0;
    QString CurrentFile;
    QString ArchiveName;
    QString Destination; // shown where the template has IDC_UNPACKDIR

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
    // `stopName` is the template name of the stop button.
    ProgressDialog(const widgets::DialogTemplate& layout, const char* stopName, QWidget* parent);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    widgets::Panel3D* archive_ = nullptr;
    widgets::Panel3D* destination_ = nullptr; // nullptr when the template has none
    widgets::Panel3D* file_ = nullptr;
    QProgressBar* graph_ = nullptr;
    QPushButton* stop_ = nullptr;
    ProgressPresenter presenter_{*this};
};

} // namespace kiri::operations
