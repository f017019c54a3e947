#include "operations/CWaitDlg.h"

#include "operations/OperationWindowShowing.h"
#include "widgets/DialogUnits.h"
#include "widgets/Panel3D.h"

#include <QCloseEvent>

namespace kiri::operations {

namespace {

// Template 142 in dialog units.
constexpr int Width = 160;
constexpr int Height = 36;

} // namespace

CWaitDlg::CWaitDlg(QWidget* parent) : QDialog(parent) {
    setModal(false);
    setFont(dialogs::dialogFont());
    const auto units = dialogs::DialogUnits::of(font());
    setFixedSize(units.x(Width), units.y(Height));
    panel_ = new dialogs::Panel3D(this);
    dialogs::nameControl(panel_, "IDC_PANEL3D1", 109);
    panel_->setAlignment(Qt::AlignCenter);
    panel_->setTextFormat(Qt::PlainText);
    panel_->setWordWrap(true);
    dialogs::placeAt(panel_, units, 0, 0, Width, Height);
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
