#include "operations/CRenameDlg.h"

#include "widgets/DialogUnits.h"
#include "widgets/Panel3D.h"
#include "widgets/Resources.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace kiri::operations {
namespace {

using dialogs::nameControl;
using dialogs::Panel3D;
using dialogs::placeAt;

// Template 205 in dialog units.
constexpr int kWidth = 142;
constexpr int kHeight = 70;

} // namespace

CRenameDlg::CRenameDlg(QWidget* parent) : QDialog(parent) {
    dialogs::PrepareResources();
    setObjectName(QStringLiteral("CRenameDlg"));
    setProperty("controlId", 205);
    setWindowTitle(QStringLiteral("解凍ファイル名変更"));
    setFont(dialogs::dialogFont());
    const auto units = dialogs::DialogUnits::of(font());

    auto* frame = Panel3D::create(this, "IDC_PANEL3D1", 109, {}, Qt::AlignLeft, true);
    placeAt(frame, units, 4, 4, 134, 40);
    auto* oldLabel = Panel3D::create(this, "IDC_PANEL3D2", 139, QStringLiteral("書庫内ﾌｧｲﾙ名："),
                                     Qt::AlignRight, false);
    placeAt(oldLabel, units, 8, 12, 60, 10);
    oldName_ = Panel3D::create(this, "IDC_PANEL3D4", 113, QStringLiteral("ABCDEFGH.IJK"),
                               Qt::AlignLeft, false);
    placeAt(oldName_, units, 69, 12, 63, 10);
    auto* newLabel = Panel3D::create(this, "IDC_PANEL3D3", 119, QStringLiteral("新しいﾌｧｲﾙ名："),
                                     Qt::AlignRight, false);
    placeAt(newLabel, units, 8, 27, 60, 10);

    nameEdit_ = new QLineEdit(this);
    nameControl(nameEdit_, "IDC_NEWNAME", 138);
    nameEdit_->setMaxLength(MaxNameLength);
    placeAt(nameEdit_, units, 69, 26, 63, 12);

    auto* ok = new QPushButton(QStringLiteral("O K"), this);
    nameControl(ok, "IDC_OK", 114);
    placeAt(ok, units, 22, 50, 46, 14);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    nameControl(cancel, "IDC_CANCEL", 115);
    placeAt(cancel, units, 74, 50, 46, 14);
    // Enter is ours (keyPressEvent), not a default button's.
    for (QPushButton* button : {ok, cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setFixedSize(units.x(kWidth), units.y(kHeight));

    connect(ok, &QPushButton::clicked, this, &CRenameDlg::accept);
    connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
}

void CRenameDlg::pushMembers() {
    oldName_->setCaption(OldName);
    oldName_->setToolTip(OldName);
    nameEdit_->setText(NewName);
    nameEdit_->selectAll();
    nameEdit_->setFocus();
}

// The members preset by the caller go to the controls when the dialog shows.
void CRenameDlg::showEvent(QShowEvent* event) {
    pushMembers();
    QDialog::showEvent(event);
}

void CRenameDlg::accept() {
    NewName = nameEdit_->text();
    done(1);
}

void CRenameDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        event->accept();
        return;
    }
    // Esc ends the dialog without reading the edit box.
    QDialog::keyPressEvent(event);
}

} // namespace kiri::operations
