/*
 * Builds a small form from a control table and asks for a directory name. The public Name carries
 * the text both ways: it is shown when the dialog appears and overwritten when OK ends it. Cancel
 * goes to QDialog's own reject, so Name keeps the value it had before.
 */
#include "dialogs/CMakeDirDlg.h"

#include "widgets/DialogTemplate.h"
#include "widgets/Resources.h"

#include <QLineEdit>
#include <QPushButton>

namespace kiri::dialogs {
namespace {

// Template 110 in dialog units. Enter in the name box is OK, the default
// button of the dialog.
constexpr widgets::ControlTemplate kControls[] = {
    {widgets::ControlKind::Label, "IDC_STATIC", widgets::NoControlId, u"ディレクトリ名：", 6, 10,
     66, 10, widgets::BuddyOfNext},
    {widgets::ControlKind::Edit, "IDC_DIRNAME", 138, nullptr, 72, 9, 72, 12},
    {widgets::ControlKind::PushButton, "IDOK", 1, u"O  K", 20, 34, 50, 14, widgets::DefaultButton},
    {widgets::ControlKind::PushButton, "IDCANCEL", 2, u"ｷｬﾝｾﾙ", 80, 34, 50, 14},
};
constexpr widgets::DialogTemplate kTemplate{"CMakeDirDlg", 110, u"ディレクトリ作成",
                                            150,           58,  kControls};

} // namespace

CMakeDirDlg::CMakeDirDlg(QWidget* parent) : QDialog(parent) {
    widgets::PrepareResources();
    const auto controls = widgets::TemplateControls::build(*this, kTemplate);
    nameEdit_ = controls.get<QLineEdit>("IDC_DIRNAME");
    nameEdit_->setMaxLength(MaxNameLength);
    connect(controls.get<QPushButton>("IDOK"), &QPushButton::clicked, this, &CMakeDirDlg::accept);
    connect(controls.get<QPushButton>("IDCANCEL"), &QPushButton::clicked, this,
            &CMakeDirDlg::reject);
}

void CMakeDirDlg::showEvent(QShowEvent* event) {
    // Name is loaded at show time, not in the constructor, so a caller can preset it after
    // building the dialog.
    nameEdit_->setText(Name);
    nameEdit_->selectAll();
    nameEdit_->setFocus();
    QDialog::showEvent(event);
}

void CMakeDirDlg::accept() {
    // The text is taken as typed, neither trimmed nor tested for being empty.
    Name = nameEdit_->text();
    done(1);
}

} // namespace kiri::dialogs
