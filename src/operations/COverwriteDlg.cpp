#include "operations/COverwriteDlg.h"

#include "operations/CRenameDlg.h"
#include "widgets/DialogUnits.h"
#include "widgets/EnterClicksFocusedButton.h"
#include "widgets/MessageBox.h"
#include "widgets/Panel3D.h"
#include "widgets/Resources.h"
#include "widgets/TemplateButtons.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace kiri::operations {
namespace {

using dialogs::Panel3D;
using dialogs::placeAt;

const QString RenameTitle = QStringLiteral("解凍ファイル名変更");

// Template 203 in dialog units.
constexpr int kWidth = 245;
constexpr int kHeight = 114;

// Template order, which is also the tab order.
constexpr dialogs::TemplateButton kButtons[5] = {
    {"IDC_COMMAND3D1", 154, u"はい(&Y)", 7, 42},
    {"IDC_COMMAND3D3", 156, u"いいえ(&N)", 50, 42},
    {"IDC_COMMAND3D5", 281, u"ﾘﾈｰﾑ(&R)", 93, 40},
    {"IDC_COMMAND3D2", 155, u"すべて上書(&A)", 134, 60},
    {"IDC_COMMAND3D4", 208, u"ｷｬﾝｾﾙ", 195, 42},
};
constexpr int kButtonTop = 96;
constexpr int kButtonHeight = 12;

// A path too long for its panel loses its middle, so that both the start
// and the file name stay visible; the whole path is the tool tip.
void ShowPath(Panel3D* panel, const QString& path) {
    panel->setToolTip(path);
    const int room = panel->contentsRect().width() - 2 * panel->margin();
    panel->setCaption(panel->fontMetrics().elidedText(path, Qt::ElideMiddle, room));
}

} // namespace

std::optional<QString> DialogRenameQuestions::AskNewName(QWidget* parent, const QString& oldName) {
    CRenameDlg dialog(parent);
    dialog.OldName = oldName;
    dialog.NewName = oldName;
    if (dialog.exec() != 1) {
        return std::nullopt;
    }
    return dialog.NewName;
}

void DialogRenameQuestions::Refuse(QWidget* parent, const QString& title, const QString& text) {
    QApplication::beep();
    dialogs::MessageBox::Run(parent, QMessageBox::NoIcon, title, text, QMessageBox::Ok);
}

COverwriteDlg::COverwriteDlg(const OverwriteQuestion& question, QWidget* parent,
                             RenameQuestions* questions)
    : QDialog(parent), TargetDir(question.TargetDir), EntryName(question.EntryName),
      EntryInfo(question.EntryInfo), ExistingPath(question.ExistingPath),
      ExistingInfo(question.ExistingInfo), questions_(questions) {
    dialogs::PrepareResources();
    if (!questions_) {
        ownQuestions_ = std::make_unique<DialogRenameQuestions>();
        questions_ = ownQuestions_.get();
    }
    setObjectName(QStringLiteral("COverwriteDlg"));
    setProperty("controlId", 203);
    setWindowTitle(QStringLiteral("ｷﾘｺ"));
    setFont(dialogs::dialogFont());
    const auto units = dialogs::DialogUnits::of(font());

    // The buttons first, in template order, so that Tab follows it.
    // Enter is ours (keyPressEvent), not a default button's.
    const std::vector<QPushButton*> buttons =
        dialogs::makeTemplateButtons(this, units, kButtons, kButtonTop, kButtonHeight);
    QPushButton* yes = buttons[0];
    QPushButton* no = buttons[1];
    QPushButton* rename = buttons[2];
    QPushButton* all = buttons[3];
    QPushButton* cancel = buttons[4];
    enterOrder_ = {yes, all, no, cancel, rename};

    // Panels take no focus (Panel3D), so Tab goes only to the buttons.
    auto* outer = Panel3D::create(this, "IDC_PANEL3D1", 109, {}, Qt::AlignLeft, true);
    placeAt(outer, units, 5, 4, 235, 86);
    auto* frame = Panel3D::create(this, "IDC_PANEL3D9", 128, {}, Qt::AlignLeft, true);
    placeAt(frame, units, 11, 28, 222, 55);
    auto* message = Panel3D::create(this, "IDC_PANEL3D2", 139,
                                    QStringLiteral("同名のファイルがあります、上書しますか？"),
                                    Qt::AlignLeft, false);
    placeAt(message, units, 35, 12, 172, 10);
    auto* entryLabel = Panel3D::create(this, "IDC_PANEL3D3", 119, QStringLiteral("書庫内ﾌｧｲﾙ："),
                                       Qt::AlignRight, false);
    placeAt(entryLabel, units, 17, 34, 49, 9);
    auto* entryName = Panel3D::create(this, "IDC_PANEL3D4", 113, {}, Qt::AlignLeft, false);
    placeAt(entryName, units, 67, 34, 139, 9);
    auto* entryInfo = Panel3D::create(this, "IDC_PANEL3D5", 121, {}, Qt::AlignLeft, false);
    placeAt(entryInfo, units, 67, 45, 134, 9);
    auto* existingLabel = Panel3D::create(this, "IDC_PANEL3D6", 140, QStringLiteral("解凍先ﾌｧｲﾙ："),
                                          Qt::AlignRight, false);
    placeAt(existingLabel, units, 17, 56, 49, 9);
    auto* existingPath = Panel3D::create(this, "IDC_PANEL3D7", 125, {}, Qt::AlignLeft, false);
    placeAt(existingPath, units, 67, 56, 139, 9);
    auto* existingInfo = Panel3D::create(this, "IDC_PANEL3D8", 127, {}, Qt::AlignLeft, false);
    placeAt(existingInfo, units, 67, 67, 136, 9);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("IconExclamation"));
    icon->setProperty("controlId", 202);
    icon->setPixmap(QPixmap(QStringLiteral(":/icon202.xpm")));
    icon->setGeometry(units.x(12), units.y(9), 32, 32);
    // The frames lie under the texts and the icon.
    outer->lower();
    frame->stackUnder(entryLabel);

    setFixedSize(units.x(kWidth), units.y(kHeight));

    ShowPath(entryName, EntryName);
    entryInfo->setCaption(EntryInfo);
    ShowPath(existingPath, ExistingPath);
    existingInfo->setCaption(ExistingInfo);

    connect(yes, &QPushButton::clicked, this, [this] { answer(OverwriteYes); });
    connect(all, &QPushButton::clicked, this, [this] { answer(OverwriteAll); });
    connect(no, &QPushButton::clicked, this, [this] { answer(OverwriteNo); });
    connect(cancel, &QPushButton::clicked, this, &COverwriteDlg::reject);
    connect(rename, &QPushButton::clicked, this, &COverwriteDlg::Rename);
    yes->setFocus();
}

COverwriteDlg::~COverwriteDlg() = default;

OverwriteDecision COverwriteDlg::Run(QWidget* parent, const OverwriteQuestion& question) {
    QApplication::beep();
    COverwriteDlg dialog(question, parent);
    dialog.exec();
    return dialog.Decision();
}

void COverwriteDlg::answer(OverwriteAnswer code) {
    Answer = code;
    done(1);
}

void COverwriteDlg::reject() {
    Answer = OverwriteCancel;
    done(0);
}

void COverwriteDlg::Rename() {
    const std::optional<QString> typed = questions_->AskNewName(this, EntryName);
    // Cancelled, or the same characters: not a rename, the question stays.
    if (!typed || *typed == EntryName) {
        return;
    }
    if (const QString reason = InvalidNewNameReason(*typed); !reason.isEmpty()) {
        questions_->Refuse(this, RenameTitle, reason);
        return;
    }
    if (NameTakenIn(TargetDir, *typed)) {
        questions_->Refuse(this, RenameTitle,
                           QStringLiteral("同名ファイルがあります、リネームできません。"));
        return;
    }
    NewName = *typed;
    answer(OverwriteRename);
}

void COverwriteDlg::keyPressEvent(QKeyEvent* event) {
    if (!dialogs::IsEnterKey(*event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    dialogs::ClickFocusedButton(focusWidget(), enterOrder_);
    event->accept();
}

} // namespace kiri::operations
