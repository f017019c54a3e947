/*
 * Ties a file extension to a program through a modal dialog. Choosing a row of the program list
 * copies its text into the field above it, and that field's text, not the row, is what OK passes
 * on. Typing an extension looks up its present default and moves the list to it. OK normalises the
 * extension, has the text turned into a choice and applies it; when that fails, the dialog stays
 * open.
 */
#include "dialogs/CAssociateDlg.h"

#include "app/ExtensionAssociation.h"
#include "app/InstalledApplications.h"
#include "dialogs/COpenFileDlg.h"
#include "dialogs/HelpWindow.h"
#include "widgets/DialogTemplate.h"
#include "widgets/EnterClicksFocusedButton.h"
#include "widgets/MessageBox.h"
#include "widgets/Resources.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>

namespace kiri::dialogs {
namespace {

using widgets::ControlKind;

// Template 122 in dialog units. The program box is an edit field with its
// list always shown under it. Enter clicks the focused button and does
// nothing elsewhere (keyPressEvent).
constexpr widgets::ControlTemplate kControls[] = {
    {ControlKind::GroupBox, "IDC_PANEL3D1", 109, nullptr, 4, 2, 192, 150, widgets::Beneath},
    {ControlKind::Label, "IDC_PANEL3D2", 139, u"拡張子(&K):", 10, 12, 60, 10, widgets::BuddyOfNext},
    {ControlKind::Edit, "IDC_EXTENSION", 138, nullptr, 72, 10, 60, 12},
    {ControlKind::Label, "IDC_PANEL3D3", 119, u"関連付けされるﾌﾟﾛｸﾞﾗﾑ(&P):", 10, 30, 180, 10,
     widgets::BuddyOfNext},
    {ControlKind::Edit, "IDC_PROGRAM", 120, nullptr, 10, 42, 180, 12},
    {ControlKind::List, "IDC_PROGRAMLIST", widgets::NoControlId, nullptr, 10, 55, 180, 92},
    {ControlKind::PushButton, "IDC_COMMAND3D2", 155, u"O K", 204, 8, 50, 14,
     widgets::NotAutoDefault},
    {ControlKind::PushButton, "IDC_COMMAND3D1", 154, u"ﾍﾙﾌﾟ(&H)", 204, 28, 50, 14,
     widgets::NotAutoDefault},
    {ControlKind::PushButton, "IDC_COMMAND3D3", 156, u"参照 ...", 204, 48, 50, 14,
     widgets::NotAutoDefault},
    {ControlKind::PushButton, "IDC_COMMAND3D4", 208, u"ｷｬﾝｾﾙ", 204, 68, 50, 14,
     widgets::NotAutoDefault},
};
constexpr widgets::DialogTemplate kTemplate{
    "CAssociateDlg", 122, u"関連付けプログラム指定", 260, 156, kControls};

const QString kTitle = QStringLiteral("ｷﾘｺ");

} // namespace

// Cuts at the first dot, not the last: "a.tar.gz" gives "tar.gz", ".profile" gives "profile" and
// "name." an empty text.
QString CAssociateDlg::ExtensionOfName(const QString& fileName) {
    const qsizetype dot = fileName.indexOf(u'.');
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

void CAssociateDlg::Run(QWidget* parent, const QString& fileName, const QString& profilePath) {
    CAssociateDlg dialog(ExtensionOfName(fileName), profilePath, parent);
    dialog.exec();
}

CAssociateDlg::CAssociateDlg(const QString& extension, const QString& profilePath, QWidget* parent)
    : QDialog(parent), Extension(extension), profilePath_(profilePath) {
    widgets::PrepareResources();
    const auto controls = widgets::TemplateControls::build(*this, kTemplate);
    extensionEdit_ = controls.get<QLineEdit>("IDC_EXTENSION");
    programEdit_ = controls.get<QLineEdit>("IDC_PROGRAM");
    programList_ = controls.get<QListWidget>("IDC_PROGRAMLIST");
    auto* ok = controls.get<QPushButton>("IDC_COMMAND3D2");
    auto* help = controls.get<QPushButton>("IDC_COMMAND3D1");
    auto* browse = controls.get<QPushButton>("IDC_COMMAND3D3");
    auto* cancel = controls.get<QPushButton>("IDC_COMMAND3D4");
    // The buttons Enter may click while they have the focus; keyPressEvent() passes them on.
    buttons_ = {ok, help, browse, cancel};
    connect(ok, &QPushButton::clicked, this, &CAssociateDlg::accept);
    connect(help, &QPushButton::clicked, this, &CAssociateDlg::ShowHelp);
    connect(browse, &QPushButton::clicked, this, &CAssociateDlg::Browse);
    connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(helpKey, &QShortcut::activated, this, &CAssociateDlg::ShowHelp);
    // Connected before FillPrograms() runs, so that its choice of row 0 already fills the program
    // field.
    connect(programList_, &QListWidget::currentRowChanged, this, &CAssociateDlg::selectItem);

    extensionEdit_->setText(Extension);
    FillPrograms();
    // Without an extension there is no default to look up, and row 0 from FillPrograms() stands.
    if (!Extension.isEmpty()) {
        ShowCurrentAssociation();
    }
    // The program box follows the extension while it is typed.
    connect(extensionEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited reports the user's typing only; a setText() on the field does not come
        // through here.
        Extension = text;
        ShowCurrentAssociation();
    });
    extensionEdit_->setFocus();
}

QString CAssociateDlg::programText() const {
    return programEdit_->text();
}

QStringList CAssociateDlg::items() const {
    QStringList texts;
    for (int row = 0; row < programList_->count(); ++row) {
        texts << programList_->item(row)->text();
    }
    return texts;
}

// The order of the items matters: ShowCurrentAssociation() finds an entry's row by adding 1 to its
// index, so exactly one item goes ahead of the entries, and they follow in the order of entries_.
void CAssociateDlg::FillPrograms() {
    programList_->addItem(QString::fromUtf16(app::ExtensionAssociation::Untitled));
    entries_ = app::InstalledApplications::List();
    for (const app::DesktopEntry& entry : entries_) {
        programList_->addItem(entry.ItemText());
    }
    programList_->setCurrentRow(0);
}

// The list reports row -1 when its current row is cleared. That is ignored, so a browsed path or a
// bare id stays in the program field.
void CAssociateDlg::selectItem(int row) {
    if (row >= 0 && row < programList_->count()) {
        programEdit_->setText(programList_->item(row)->text());
    }
}

void CAssociateDlg::ShowCurrentAssociation() {
    const QString extension = app::ExtensionAssociation::Normalised(Extension);
    const auto current = app::ExtensionAssociation::CurrentDefault(extension);
    if (!current) {
        programList_->setCurrentRow(0);
        // Called directly as well, because setCurrentRow(0) signals nothing when row 0 is already
        // current, and a program name typed over it would stay.
        selectItem(0);
        return;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].Id == *current) {
            // The item ahead of the entries shifts them by one: entries_[2] is at row 3. A change
            // of row fills the field through selectItem().
            programList_->setCurrentRow(static_cast<int>(i) + 1);
            return;
        }
    }
    // A default that is not in the list (one that takes no files): its id.
    programList_->setCurrentRow(-1);
    programEdit_->setText(*current);
}

void CAssociateDlg::Browse() {
    COpenFileDlg dialog(COpenFileDlg::ProgramFile, QString(), profilePath_, this);
    // An accepted dialog without a path counts as cancelled, and the program field keeps its text.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedPaths().isEmpty()) {
        return;
    }
    // With no current row, picking a list item later counts as a change, so its text replaces the
    // browsed path even if it was the current item before.
    programList_->setCurrentRow(-1);
    programEdit_->setText(dialog.selectedPaths().first());
}

void CAssociateDlg::ShowHelp() {
    HelpWindow::showTopic(HelpTopic);
}

void CAssociateDlg::accept() {
    // Read from the field again, since text set by code does not reach Extension through
    // textEdited.
    Extension = extensionEdit_->text();
    const QString extension = app::ExtensionAssociation::Normalised(Extension);
    const auto choice = app::ExtensionAssociation::Choose(programEdit_->text(), entries_);
    const auto result = app::ExtensionAssociation::Apply(extension, choice);
    // The message is shown for success and failure alike, before the dialog closes; an empty one
    // shows no box.
    if (!result.Message.isEmpty()) {
        widgets::MessageBox::Run(this,
                                 result.Done ? QMessageBox::Information : QMessageBox::Warning,
                                 kTitle, result.Message, QMessageBox::Ok);
    }
    // Staying open keeps the extension and program as typed for another try.
    if (!result.Done) {
        return;
    }
    done(1);
}

void CAssociateDlg::keyPressEvent(QKeyEvent* event) {
    if (!widgets::IsEnterKey(*event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter is not passed on to QDialog, whose own handling looks for a default button.
    widgets::ClickFocusedButton(focusWidget(), buttons_);
}

} // namespace kiri::dialogs
