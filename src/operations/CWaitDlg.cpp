/*
 * Shows a message in a window that the user cannot close. Show fills in the title and the text and
 * presents the window; taking it away is left to the code that uses it.
 */
#include "operations/CWaitDlg.h"

#include "operations/OperationWindowShowing.h"
#include "widgets/DialogTemplate.h"
#include "widgets/Panel3D.h"

#include <QCloseEvent>

namespace kiri::operations {

namespace {

// Template 142 in dialog units: one panel filling the window.
constexpr widgets::ControlTemplate kControls[] = {
    {widgets::ControlKind::Panel, "IDC_PANEL3D1", 109, nullptr, 0, 0, 160, 36, widgets::WordWrap},
};
constexpr widgets::DialogTemplate kTemplate{nullptr, 142, nullptr, 160, 36, kControls};

} // namespace

CWaitDlg::CWaitDlg(QWidget* parent) : QDialog(parent) {
    setModal(false);
    const auto controls = widgets::TemplateControls::build(*this, kTemplate);
    panel_ = controls.get<widgets::Panel3D>("IDC_PANEL3D1");
}

// Setting Message alone changes nothing on the screen; this call carries it to the panel.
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

// Refuses the close button, as the empty reject refuses Esc. A close() from code is refused too,
// so the window has to be hidden or destroyed.
void CWaitDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
}

} // namespace kiri::operations
