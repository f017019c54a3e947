#include "operations/CUpdateConfirmDlg.h"

#include "widgets/DialogUnits.h"
#include "widgets/EnterClicksFocusedButton.h"
#include "widgets/Panel3D.h"
#include "widgets/Resources.h"
#include "widgets/TemplateButtons.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace kiri::operations {
namespace {

using dialogs::Panel3D;
using dialogs::placeAt;

// Template 199 in dialog units.
constexpr int kWidth = 222;
constexpr int kHeight = 78;

constexpr dialogs::TemplateButton kButtons[4] = {
    {"IDC_COMMAND3D1", 154, u"はい(&Y)", 7, 48},
    {"IDC_COMMAND3D2", 155, u"すべて更新(&A)", 57, 60},
    {"IDC_COMMAND3D3", 156, u"いいえ(&N)", 119, 48},
    {"IDCANCEL", 2, u"ｷｬﾝｾﾙ", 169, 46},
};
constexpr int kButtonTop = 60;
constexpr int kButtonHeight = 12;

} // namespace

CUpdateConfirmDlg::CUpdateConfirmDlg(QWidget* parent) : QDialog(parent) {
    dialogs::PrepareResources();
    setObjectName(QStringLiteral("CUpdateConfirmDlg"));
    setProperty("controlId", 199);
    setWindowTitle(QStringLiteral("ｷﾘｺ"));
    setFont(dialogs::dialogFont());
    const auto units = dialogs::DialogUnits::of(font());

    // Enter is ours (keyPressEvent), not a default button's.
    const std::vector<QPushButton*> buttons =
        dialogs::makeTemplateButtons(this, units, kButtons, kButtonTop, kButtonHeight);
    enterButtons_ = {buttons[0], buttons[1], buttons[2]};

    auto* frame = Panel3D::create(this, "IDC_PANEL3D1", 109, {}, Qt::AlignLeft, true);
    placeAt(frame, units, 5, 4, 212, 50);
    message_ = Panel3D::create(this, "IDC_PANEL3D2", 139, QStringLiteral("が修正されています。"),
                               Qt::AlignLeft, false);
    placeAt(message_, units, 35, 12, 176, 10);
    auto* question =
        Panel3D::create(this, "IDC_PANEL3D3", 119, QStringLiteral("書庫内ファイルを更新しますか？"),
                        Qt::AlignLeft, false);
    placeAt(question, units, 35, 32, 176, 10);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("IconExclamation"));
    icon->setProperty("controlId", 202);
    icon->setPixmap(QPixmap(QStringLiteral(":/icon202.xpm")));
    icon->setGeometry(units.x(12), units.y(9), 32, 32);
    frame->lower();
    setFixedSize(units.x(kWidth), units.y(kHeight));

    connect(buttons[0], &QPushButton::clicked, this, [this] { answer(0, 1); });
    connect(buttons[1], &QPushButton::clicked, this, [this] { answer(1, 1); });
    connect(buttons[2], &QPushButton::clicked, this, [this] { answer(2, 1); });
    connect(buttons[3], &QPushButton::clicked, this, [this] { answer(3, 0); });
    buttons[0]->setFocus();
}

int CUpdateConfirmDlg::Run(QWidget* parent, const QString& message) {
    CUpdateConfirmDlg dialog(parent);
    dialog.Message = message;
    dialog.Answer = 3;
    dialog.exec();
    return dialog.Answer;
}

void CUpdateConfirmDlg::showEvent(QShowEvent* event) {
    message_->setCaption(Message);
    message_->setToolTip(Message);
    QDialog::showEvent(event);
}

void CUpdateConfirmDlg::answer(qint16 code, int result) {
    Answer = code;
    done(result);
}

void CUpdateConfirmDlg::keyPressEvent(QKeyEvent* event) {
    if (!dialogs::IsEnterKey(*event)) {
        // Esc rejects without touching Answer.
        QDialog::keyPressEvent(event);
        return;
    }
    dialogs::ClickFocusedButton(focusWidget(), enterButtons_);
    event->accept();
}

} // namespace kiri::operations
