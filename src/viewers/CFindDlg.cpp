/*
 * Builds the find dialog from its template and hands the answer over in two public members. The
 * caller runs exec() and reads SearchText and Upward when it returned 1; after a cancel they still
 * hold their initial values.
 */
#include "viewers/CFindDlg.h"

#include "widgets/DialogTemplate.h"
#include "widgets/Resources.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace kiri::viewers {
namespace {

using widgets::ControlKind;

// Template 188 in dialog units. Enter in the text is the find button, the
// dialog's default.
constexpr widgets::ControlTemplate kControls[] = {
    {ControlKind::Panel, "IDC_PANEL3D1", 109, u"検索文字列(&N):", 6, 7, 58, 10,
     widgets::Unframed | widgets::AlignLeft | widgets::BuddyOfNext},
    {ControlKind::Edit, "IDC_FINDTEXT", 138, nullptr, 66, 6, 128, 12},
    {ControlKind::GroupBox, "IDC_FRAME", 186, u"検索する方向", 6, 22, 116, 30},
    {ControlKind::RadioButton, "IDC_UP", 32768, u"上へ向って(&U)", 6, 12, 52, 12, widgets::NoStyle,
     "IDC_FRAME"},
    {ControlKind::RadioButton, "IDC_DOWN", 32769, u"下へ向って(&D)", 60, 12, 52, 12,
     widgets::NoStyle, "IDC_FRAME"},
    {ControlKind::PushButton, "IDOK", 1, u"検索(&F)", 128, 26, 32, 14, widgets::DefaultButton},
    {ControlKind::PushButton, "IDCANCEL", 2, u"ｷｬﾝｾﾙ", 164, 26, 32, 14},
};
constexpr widgets::DialogTemplate kTemplate{"CFindDlg", 188, u"文字列の検索", 200, 58, kControls};

} // namespace

CFindDlg::CFindDlg(const QString& preset, QWidget* parent) : QDialog(parent) {
    widgets::PrepareResources();
    const auto controls = widgets::TemplateControls::build(*this, kTemplate);
    text_ = controls.get<QLineEdit>("IDC_FINDTEXT");
    upward_ = controls.get<QRadioButton>("IDC_UP");
    controls.get<QRadioButton>("IDC_DOWN")->setChecked(true);
    text_->setText(preset);
    // Selected whole, so that typing replaces the offered text and Enter searches for it as it
    // stands.
    text_->selectAll();
    text_->setFocus();
    connect(controls.get<QPushButton>("IDOK"), &QPushButton::clicked, this, &CFindDlg::accept);
    connect(controls.get<QPushButton>("IDCANCEL"), &QPushButton::clicked, this, &CFindDlg::reject);
}

// Overrides QDialog's slot to store the answer before done() ends exec(). An empty text is
// accepted here too; CViewerDlg::FindText() is what ignores it.
void CFindDlg::accept() {
    SearchText = text_->text();
    Upward = upward_->isChecked();
    done(1);
}

} // namespace kiri::viewers
