/*
 * Shows the overwrite question and turns a button, Enter or Esc into an OverwriteDecision. The
 * constructor copies the question's texts into the members and builds the controls from the
 * template; the buttons then end the dialog through answer or reject, which set Answer before
 * calling done. Rename is the exception: it asks for a name through RenameQuestions and ends the
 * dialog only when that name is usable and free, otherwise the question stays open. Run wraps the
 * whole course for callers that need only the decision.
 */
#include "operations/COverwriteDlg.h"

#include "operations/CRenameDlg.h"
#include "widgets/DialogTemplate.h"
#include "widgets/EnterClicksFocusedButton.h"
#include "widgets/MessageBox.h"
#include "widgets/Panel3D.h"
#include "widgets/Resources.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace kiri::operations {
namespace {

using widgets::ControlKind;
using widgets::Panel3D;

const QString RenameTitle = QStringLiteral("解凍ファイル名変更");

// Template 203 in dialog units: the buttons first, in template order, which
// is also the tab order (the panels take no focus); Enter is ours
// (keyPressEvent), not a default button's. The frames lie under the texts
// and the icon.
constexpr unsigned kButton = widgets::NotAutoDefault;
constexpr unsigned kCaption = widgets::Unframed | widgets::AlignLeft;
constexpr unsigned kName = widgets::Unframed | widgets::AlignRight;
// The buttons stand in a row with one unit between them: the first covers 7 to 49 and the next
// starts at 50. Panels without a text here are filled by the constructor, which looks them up by
// these names.
constexpr widgets::ControlTemplate kControls[] = {
    {ControlKind::PushButton, "IDC_COMMAND3D1", 154, u"はい(&Y)", 7, 96, 42, 12, kButton},
    {ControlKind::PushButton, "IDC_COMMAND3D3", 156, u"いいえ(&N)", 50, 96, 42, 12, kButton},
    {ControlKind::PushButton, "IDC_COMMAND3D5", 281, u"ﾘﾈｰﾑ(&R)", 93, 96, 40, 12, kButton},
    {ControlKind::PushButton, "IDC_COMMAND3D2", 155, u"すべて上書(&A)", 134, 96, 60, 12, kButton},
    {ControlKind::PushButton, "IDC_COMMAND3D4", 208, u"ｷｬﾝｾﾙ", 195, 96, 42, 12, kButton},
    {ControlKind::Panel, "IDC_PANEL3D1", 109, nullptr, 5, 4, 235, 86,
     widgets::AlignLeft | widgets::Beneath},
    {ControlKind::Panel, "IDC_PANEL3D9", 128, nullptr, 11, 28, 222, 55,
     widgets::AlignLeft | widgets::Beneath},
    {ControlKind::Panel, "IDC_PANEL3D2", 139, u"同名のファイルがあります、上書しますか？", 35, 12,
     172, 10, kCaption},
    {ControlKind::Panel, "IDC_PANEL3D3", 119, u"書庫内ﾌｧｲﾙ：", 17, 34, 49, 9, kName},
    {ControlKind::Panel, "IDC_PANEL3D4", 113, nullptr, 67, 34, 139, 9, kCaption},
    {ControlKind::Panel, "IDC_PANEL3D5", 121, nullptr, 67, 45, 134, 9, kCaption},
    {ControlKind::Panel, "IDC_PANEL3D6", 140, u"解凍先ﾌｧｲﾙ：", 17, 56, 49, 9, kName},
    {ControlKind::Panel, "IDC_PANEL3D7", 125, nullptr, 67, 56, 139, 9, kCaption},
    {ControlKind::Panel, "IDC_PANEL3D8", 127, nullptr, 67, 67, 136, 9, kCaption},
    {ControlKind::Picture, "IconExclamation", 202, u":/icon202.xpm", 12, 9, 32, 32,
     widgets::PixelSize},
};
constexpr widgets::DialogTemplate kTemplate{"COverwriteDlg", 203, u"ｷﾘｺ", 245, 114, kControls};

// A path too long for its panel loses its middle, so that both the start
// and the file name stay visible; the whole path is the tool tip.
void ShowPath(Panel3D* panel, const QString& path) {
    // Set from the full path, before the caption is shortened.
    panel->setToolTip(path);
    // The margin is taken off on both sides: contents 200 pixels wide with a margin of 3 leave 194
    // for the text.
    const int room = panel->contentsRect().width() - 2 * panel->margin();
    panel->setCaption(panel->fontMetrics().elidedText(path, Qt::ElideMiddle, room));
}

} // namespace

std::optional<QString> DialogRenameQuestions::AskNewName(QWidget* parent, const QString& oldName) {
    CRenameDlg dialog(parent);
    dialog.OldName = oldName;
    // The old name is the preset, so OK without typing returns it unchanged, which Rename treats
    // as no rename.
    dialog.NewName = oldName;
    // 1 is the result of OK; anything else counts as cancelled.
    if (dialog.exec() != 1) {
        return std::nullopt;
    }
    return dialog.NewName;
}

void DialogRenameQuestions::Refuse(QWidget* parent, const QString& title, const QString& text) {
    QApplication::beep();
    widgets::MessageBox::Run(parent, QMessageBox::NoIcon, title, text, QMessageBox::Ok);
}

// A null `questions` means the real dialogs. An object passed in is not owned and must outlive
// this dialog.
COverwriteDlg::COverwriteDlg(const OverwriteQuestion& question, QWidget* parent,
                             RenameQuestions* questions)
    : QDialog(parent), TargetDir(question.TargetDir), EntryName(question.EntryName),
      EntryInfo(question.EntryInfo), ExistingPath(question.ExistingPath),
      ExistingInfo(question.ExistingInfo), questions_(questions) {
    // Comes before the controls are built, since the template's icon is read from the resources.
    widgets::PrepareResources();
    if (!questions_) {
        // ownQuestions_ only holds the lifetime; the calls go through questions_ in both cases.
        ownQuestions_ = std::make_unique<DialogRenameQuestions>();
        questions_ = ownQuestions_.get();
    }
    const auto controls = widgets::TemplateControls::build(*this, kTemplate);
    auto* yes = controls.get<QPushButton>("IDC_COMMAND3D1");
    auto* no = controls.get<QPushButton>("IDC_COMMAND3D3");
    auto* rename = controls.get<QPushButton>("IDC_COMMAND3D5");
    auto* all = controls.get<QPushButton>("IDC_COMMAND3D2");
    auto* cancel = controls.get<QPushButton>("IDC_COMMAND3D4");
    // Differs from the tab order, which follows the template: yes, no, rename, all, cancel.
    enterOrder_ = {yes, all, no, cancel, rename};
    auto* entryName = controls.get<Panel3D>("IDC_PANEL3D4");
    auto* entryInfo = controls.get<Panel3D>("IDC_PANEL3D5");
    auto* existingPath = controls.get<Panel3D>("IDC_PANEL3D7");
    auto* existingInfo = controls.get<Panel3D>("IDC_PANEL3D8");

    ShowPath(entryName, EntryName);
    entryInfo->setCaption(EntryInfo);
    ShowPath(existingPath, ExistingPath);
    existingInfo->setCaption(ExistingInfo);

    connect(yes, &QPushButton::clicked, this, [this] { answer(OverwriteYes); });
    connect(all, &QPushButton::clicked, this, [this] { answer(OverwriteAll); });
    connect(no, &QPushButton::clicked, this, [this] { answer(OverwriteNo); });
    // Goes through reject, as Esc does, so both leave the same Answer and result.
    connect(cancel, &QPushButton::clicked, this, &COverwriteDlg::reject);
    connect(rename, &QPushButton::clicked, this, &COverwriteDlg::Rename);
    // With the focus here, Enter means yes until the user moves on.
    yes->setFocus();
}

COverwriteDlg::~COverwriteDlg() = default;

OverwriteDecision COverwriteDlg::Run(QWidget* parent, const OverwriteQuestion& question) {
    QApplication::beep();
    COverwriteDlg dialog(question, parent);
    dialog.exec();
    return dialog.Decision();
}

// Answer must be set before done, because the dialog's result is 1 for four different answers and
// does not tell them apart.
void COverwriteDlg::answer(OverwriteAnswer code) {
    Answer = code;
    done(1);
}

// Replaces QDialog's version so that Answer is cancel on this way out too; NewName is still empty,
// as only an accepted rename fills it.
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
    // Tested before the disk is asked: an empty name or "." would lead to the directory itself and
    // be reported as taken, which is the wrong reason.
    if (const QString reason = InvalidNewNameReason(*typed); !reason.isEmpty()) {
        questions_->Refuse(this, RenameTitle, reason);
        return;
    }
    // Keeps the promise of OverwriteAsker that a rename answer carries a name free in TargetDir at
    // the time of asking.
    if (NameTakenIn(TargetDir, *typed)) {
        questions_->Refuse(this, RenameTitle,
                           QStringLiteral("同名ファイルがあります、リネームできません。"));
        return;
    }
    // Stored first, so that the decision is complete when the dialog ends.
    NewName = *typed;
    answer(OverwriteRename);
}

void COverwriteDlg::keyPressEvent(QKeyEvent* event) {
    // Other keys go to QDialog, which turns Esc into reject.
    if (!widgets::IsEnterKey(*event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    widgets::ClickFocusedButton(focusWidget(), enterOrder_);
    // Marks Enter as handled, so that it does not travel on to the parent widget.
    event->accept();
}

} // namespace kiri::operations
