/*
 * Puts a question with four buttons and turns the click into a code. Each button goes through
 * answer, which stores its code and ends the dialog. Run does the whole sequence for a caller: it
 * creates the dialog, sets the message, waits and hands back the code. The message reaches its
 * panel when the dialog is shown, so it must be set earlier.
 */
#include "operations/CUpdateConfirmDlg.h"

#include "widgets/DialogTemplate.h"
#include "widgets/EnterClicksFocusedButton.h"
#include "widgets/Panel3D.h"
#include "widgets/Resources.h"

#include <QKeyEvent>
#include <QPushButton>

namespace kiri::operations {
namespace {

using widgets::ControlKind;

// Template 199 in dialog units: the buttons first, in template order, which
// is also the tab order. Enter is ours (keyPressEvent), not a default
// button's. The frame lies under the texts and the icon.
constexpr unsigned kButton = widgets::NotAutoDefault;
constexpr unsigned kCaption = widgets::Unframed | widgets::AlignLeft;
constexpr widgets::ControlTemplate kControls[] = {
    {ControlKind::PushButton, "IDC_COMMAND3D1", 154, u"はい(&Y)", 7, 60, 48, 12, kButton},
    {ControlKind::PushButton, "IDC_COMMAND3D2", 155, u"すべて更新(&A)", 57, 60, 60, 12, kButton},
    {ControlKind::PushButton, "IDC_COMMAND3D3", 156, u"いいえ(&N)", 119, 60, 48, 12, kButton},
    {ControlKind::PushButton, "IDCANCEL", 2, u"ｷｬﾝｾﾙ", 169, 60, 46, 12, kButton},
    {ControlKind::Panel, "IDC_PANEL3D1", 109, nullptr, 5, 4, 212, 50,
     widgets::AlignLeft | widgets::Beneath},
    {ControlKind::Panel, "IDC_PANEL3D2", 139, u"が修正されています。", 35, 12, 176, 10, kCaption},
    {ControlKind::Panel, "IDC_PANEL3D3", 119, u"書庫内ファイルを更新しますか？", 35, 32, 176, 10,
     kCaption},
    {ControlKind::Picture, "IconExclamation", 202, u":/icon202.xpm", 12, 9, 32, 32,
     widgets::PixelSize},
};
constexpr widgets::DialogTemplate kTemplate{"CUpdateConfirmDlg", 199, u"ｷﾘｺ", 222, 78, kControls};

} // namespace

CUpdateConfirmDlg::CUpdateConfirmDlg(QWidget* parent) : QDialog(parent) {
    widgets::PrepareResources();
    const auto controls = widgets::TemplateControls::build(*this, kTemplate);
    auto* yes = controls.get<QPushButton>("IDC_COMMAND3D1");
    auto* all = controls.get<QPushButton>("IDC_COMMAND3D2");
    auto* no = controls.get<QPushButton>("IDC_COMMAND3D3");
    enterButtons_ = {yes, all, no};
    message_ = controls.get<widgets::Panel3D>("IDC_PANEL3D2");

    // "No" also ends with result 1, since it is an answer; the cancel button ends with 0. The
    // result cannot tell yes from no, so callers must read Answer.
    connect(yes, &QPushButton::clicked, this, [this] { answer(0, 1); });
    connect(all, &QPushButton::clicked, this, [this] { answer(1, 1); });
    connect(no, &QPushButton::clicked, this, [this] { answer(2, 1); });
    connect(controls.get<QPushButton>("IDCANCEL"), &QPushButton::clicked, this,
            [this] { answer(3, 0); });
    yes->setFocus();
}

int CUpdateConfirmDlg::Run(QWidget* parent, const QString& message) {
    CUpdateConfirmDlg dialog(parent);
    dialog.Message = message;
    // Esc closes the dialog without a call of answer, so this preset is what Run then returns, the
    // same 3 as for cancel.
    dialog.Answer = 3;
    dialog.exec();
    return dialog.Answer;
}

void CUpdateConfirmDlg::showEvent(QShowEvent* event) {
    message_->setCaption(Message);
    message_->setToolTip(Message);
    QDialog::showEvent(event);
}

// Answer is set before done, since done ends exec and Run reads the code right after it.
void CUpdateConfirmDlg::answer(qint16 code, int result) {
    Answer = code;
    done(result);
}

void CUpdateConfirmDlg::keyPressEvent(QKeyEvent* event) {
    if (!widgets::IsEnterKey(*event)) {
        // Esc rejects without touching Answer.
        QDialog::keyPressEvent(event);
        return;
    }
    // The event counts as handled even when none of these buttons has the focus, so Enter does not
    // fall through to QDialog.
    widgets::ClickFocusedButton(focusWidget(), enterButtons_);
    event->accept();
}

} // namespace kiri::operations
