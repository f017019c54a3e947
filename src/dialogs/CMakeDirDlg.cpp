#include "dialogs/CMakeDirDlg.h"

#include "widgets/DialogUnits.h"
#include "widgets/Resources.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kiri::dialogs {
namespace {

// Template 110 in dialog units.
constexpr int kWidth = 150;
constexpr int kHeight = 58;

} // namespace

CMakeDirDlg::CMakeDirDlg(QWidget* parent) : QDialog(parent) {
    PrepareResources();
    setObjectName(QStringLiteral("CMakeDirDlg"));
    setProperty("controlId", 110);
    setWindowTitle(QStringLiteral("ディレクトリ作成"));
    setFont(dialogFont());
    const auto units = DialogUnits::of(font());

    auto* label = new QLabel(QStringLiteral("ディレクトリ名："), this);
    label->setObjectName(QStringLiteral("IDC_STATIC"));
    placeAt(label, units, 6, 10, 66, 10);
    nameEdit_ = new QLineEdit(this);
    nameControl(nameEdit_, "IDC_DIRNAME", 138);
    nameEdit_->setMaxLength(MaxNameLength);
    placeAt(nameEdit_, units, 72, 9, 72, 12);
    label->setBuddy(nameEdit_);

    auto* ok = new QPushButton(QStringLiteral("O  K"), this);
    nameControl(ok, "IDOK", 1);
    placeAt(ok, units, 20, 34, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    nameControl(cancel, "IDCANCEL", 2);
    placeAt(cancel, units, 80, 34, 50, 14);
    // Enter in the name box is OK, as the default button of the dialog.
    ok->setDefault(true);
    setFixedSize(units.x(kWidth), units.y(kHeight));

    connect(ok, &QPushButton::clicked, this, &CMakeDirDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CMakeDirDlg::reject);
}

void CMakeDirDlg::showEvent(QShowEvent* event) {
    nameEdit_->setText(Name);
    nameEdit_->selectAll();
    nameEdit_->setFocus();
    QDialog::showEvent(event);
}

void CMakeDirDlg::accept() {
    Name = nameEdit_->text();
    done(1);
}

} // namespace kiri::dialogs
