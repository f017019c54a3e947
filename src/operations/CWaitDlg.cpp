#include "operations/CWaitDlg.h"

#include "operations/OperationWindowShowing.h"
#include "widgets/DialogTemplate.h"
#include "widgets/Panel3D.h"

#include <QCloseEvent>

namespace kiri::operations {

namespace {

// Template 142 in dialog units: one panel filling the window.
constexpr dialogs::ControlTemplate kControls[] = {
    {dialogs::ControlKind::Panel, "IDC_PANEL3D1", 109, nullptr, 0, 0, 160, 36, dialogs::WordWrap},
};
constexpr dialogs::DialogTemplate kTemplate{nullptr, 142, nullptr, 160, 36, kControls};

} // namespace

CWaitDlg::CWaitDlg(QWidget* parent) : QDialog(parent) {
    setModal(false);
    const auto controls = dialogs::TemplateControls::build(*this, kTemplate);
    panel_ = controls.get<dialogs::Panel3D>("IDC_PANEL3D1");
}

void CWaitDlg::UpdateData() {
    panel_->setCaption(Message);
}

void CWaitDlg::Show(const QString& caption, const QString& message) {
    setWindowTitle(caption);
    Message = message;
    UpdateData();
    PresentOperationWindow(*this, false);
}

void CWaitDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnParent(*this);
}

void CWaitDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
}

} // namespace kiri::operations
