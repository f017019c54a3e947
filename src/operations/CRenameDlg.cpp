/*
 * Shows a file's old name beside an edit box for the new one. The caller's members reach the
 * controls when the dialog is shown, so they must be set before that. OK and Enter both end in
 * accept, which reads the edit box back into NewName and closes with result 1.
 */
#include "operations/CRenameDlg.h"

#include "widgets/DialogTemplate.h"
#include "widgets/Panel3D.h"
#include "widgets/Resources.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace kiri::operations {
namespace {

using widgets::ControlKind;

// Template 205 in dialog units. Enter is ours (keyPressEvent), not a default
// button's.
constexpr unsigned kName = widgets::Unframed | widgets::AlignRight;
constexpr widgets::ControlTemplate kControls[] = {
    {ControlKind::Panel, "IDC_PANEL3D1", 109, nullptr, 4, 4, 134, 40, widgets::AlignLeft},
    {ControlKind::Panel, "IDC_PANEL3D2", 139, u"書庫内ﾌｧｲﾙ名：", 8, 12, 60, 10, kName},
    {ControlKind::Panel, "IDC_PANEL3D4", 113, u"ABCDEFGH.IJK", 69, 12, 63, 10,
     widgets::Unframed | widgets::AlignLeft},
    {ControlKind::Panel, "IDC_PANEL3D3", 119, u"新しいﾌｧｲﾙ名：", 8, 27, 60, 10, kName},
    {ControlKind::Edit, "IDC_NEWNAME", 138, nullptr, 69, 26, 63, 12},
    {ControlKind::PushButton, "IDC_OK", 114, u"O K", 22, 50, 46, 14, widgets::NotAutoDefault},
    {ControlKind::PushButton, "IDC_CANCEL", 115, u"ｷｬﾝｾﾙ", 74, 50, 46, 14, widgets::NotAutoDefault},
};
constexpr widgets::DialogTemplate kTemplate{"CRenameDlg", 205, u"解凍ファイル名変更",
                                            142,          70,  kControls};

} // namespace

CRenameDlg::CRenameDlg(QWidget* parent) : QDialog(parent) {
    widgets::PrepareResources();
    const auto controls = widgets::TemplateControls::build(*this, kTemplate);
    oldName_ = controls.get<widgets::Panel3D>("IDC_PANEL3D4");
    nameEdit_ = controls.get<QLineEdit>("IDC_NEWNAME");
    nameEdit_->setMaxLength(MaxNameLength);
    connect(controls.get<QPushButton>("IDC_OK"), &QPushButton::clicked, this, &CRenameDlg::accept);
    // Going straight to done passes accept by, so the edit box is not read.
    connect(controls.get<QPushButton>("IDC_CANCEL"), &QPushButton::clicked, this,
            [this] { done(0); });
}

void CRenameDlg::pushMembers() {
    oldName_->setCaption(OldName);
    oldName_->setToolTip(OldName);
    nameEdit_->setText(NewName);
    // With the whole name selected, the first character typed replaces it.
    nameEdit_->selectAll();
    nameEdit_->setFocus();
}

// The members preset by the caller go to the controls when the dialog shows.
void CRenameDlg::showEvent(QShowEvent* event) {
    pushMembers();
    QDialog::showEvent(event);
}

// Copies the text before done, because done hides the dialog and ends a running exec. The text is
// taken as typed, so an empty name also comes back with result 1.
void CRenameDlg::accept() {
    NewName = nameEdit_->text();
    done(1);
}

void CRenameDlg::keyPressEvent(QKeyEvent* event) {
    // Qt has separate codes for the main Enter key and the keypad's. Handled here, neither reaches
    // QDialog, which would look for a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        event->accept();
        return;
    }
    // Esc ends the dialog without reading the edit box.
    QDialog::keyPressEvent(event);
}

} // namespace kiri::operations
