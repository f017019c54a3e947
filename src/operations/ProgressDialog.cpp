/*
 * Shows the progress of a run in a dialog built from a template. Push copies each state into the
 * public members, and UpdateData writes these to the controls. The presenter brackets that step
 * and decides whether the new state is painted at once. A click on the stop button only sets a
 * flag, which StopRequested reads back; the dialog itself neither ends the run nor closes.
 */
#include "operations/ProgressDialog.h"

#include "operations/OperationWindowShowing.h"
#include "widgets/DialogTemplate.h"
#include "widgets/Panel3D.h"

#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>

namespace kiri::operations {

ProgressDialog::ProgressDialog(const widgets::DialogTemplate& layout, const char* stopName,
                               QWidget* parent)
    : QDialog(parent) {
    setModal(false);
    const auto controls = widgets::TemplateControls::build(*this, layout);
    archive_ = controls.get<widgets::Panel3D>("IDC_LHANAME");
    if (controls.has("IDC_UNPACKDIR")) {
        destination_ = controls.get<widgets::Panel3D>("IDC_UNPACKDIR");
    }
    file_ = controls.get<widgets::Panel3D>("IDC_FILE");
    graph_ = controls.get<QProgressBar>("IDC_GRAPH");
    stop_ = controls.get<QPushButton>(stopName);
    connect(stop_, &QPushButton::clicked, this, [this] { StopRequested_ = 1; });
}

void ProgressDialog::UpdateData() {
    graph_->setValue(Percent);
    stop_->setEnabled(StopEnabled != 0);
    file_->setCaption(CurrentFile);
    archive_->setCaption(ArchiveName);
    if (destination_) {
        destination_->setCaption(Destination);
    }
}

void ProgressDialog::Push(const ProgressState& state) {
    // Has to precede every change to the window, since it may switch painting off until the next
    // frame. A state at 100 percent counts as final and is painted at once.
    presenter_.BeginState(state.Percent >= 100);
    setWindowTitle(state.Caption);
    Percent = qint16(state.Percent);
    StopEnabled = state.StopEnabled ? 1 : 0;
    CurrentFile = state.CurrentFile;
    ArchiveName = state.ArchiveName;
    Destination = state.Destination;
    UpdateData();
    presenter_.Present(StopEnabled != 0);
}

void ProgressDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnParent(*this);
}

void ProgressDialog::closeEvent(QCloseEvent* event) {
    event->ignore(); // the run closes it
}

} // namespace kiri::operations
