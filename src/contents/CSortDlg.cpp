/*
 * Runs a modal choice of sort kind and direction. The constructor builds the controls from a
 * constant template, looks them up by name and presets them from its arguments. Clicks keep the
 * two direction boxes opposite, and only OK reads the controls back into kind_ and direction_, so
 * after a cancel both still hold the values passed in.
 */
#include "contents/CSortDlg.h"

#include "widgets/DialogTemplate.h"
#include "widgets/EnterClicksFocusedButton.h"
#include "widgets/Resources.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <array>

namespace kiri::contents {

namespace {

using widgets::ControlKind;

// Template 182 in dialog units; the controls inside a frame are placed
// relative to it. The options take the frame's whole inside: the last
// caption, 15 cells wide, needs it beside the style's indicator. Enter is
// ours (keyPressEvent), not the buttons' default handling.
constexpr widgets::ControlTemplate kControls[] = {
    {widgets::ControlKind::Panel, "IDC_PANEL3D1", 109, nullptr, 4, 4, 142, 72},
    {widgets::ControlKind::GroupBox, "IDC_FRAME3D1", 183, u"ソートの種類", 8, 8, 78, 64},
    {widgets::ControlKind::RadioButton, "IDC_OPTION3D1", 186, u"名前(&N)", 4, 10, 72, 10, 0,
     "IDC_FRAME3D1"},
    {widgets::ControlKind::RadioButton, "IDC_OPTION3D2", 187, u"拡張子(&K)", 4, 20, 72, 10, 0,
     "IDC_FRAME3D1"},
    {widgets::ControlKind::RadioButton, "IDC_OPTION3D3", 188, u"日付(&H)", 4, 30, 72, 10, 0,
     "IDC_FRAME3D1"},
    {widgets::ControlKind::RadioButton, "IDC_OPTION3D4", 189, u"ﾃﾞｨﾚｸﾄﾘ(&D)", 4, 40, 72, 10, 0,
     "IDC_FRAME3D1"},
    {widgets::ControlKind::RadioButton, "IDC_OPTION3D5", 190, u"ソートしない(&S)", 4, 50, 72, 10, 0,
     "IDC_FRAME3D1"},
    {widgets::ControlKind::GroupBox, "IDC_FRAME3D2", 184, u"方向", 90, 8, 52, 36},
    {widgets::ControlKind::CheckBox, "IDC_CHECK3D1", 237, u"昇順(&U)", 6, 10, 42, 10, 0,
     "IDC_FRAME3D2"},
    {widgets::ControlKind::CheckBox, "IDC_CHECK3D2", 238, u"降順(&D)", 6, 20, 42, 10, 0,
     "IDC_FRAME3D2"},
    {widgets::ControlKind::PushButton, "IDC_COMMAND3D1", 154, u"Ｏ  Ｋ", 20, 82, 50, 14,
     widgets::NotAutoDefault},
    {widgets::ControlKind::PushButton, "IDC_COMMAND3D2", 155, u"ｷｬﾝｾﾙ", 80, 82, 50, 14,
     widgets::NotAutoDefault},
};
constexpr widgets::DialogTemplate kTemplate{"CSortDlg", 182, u"ソートの方法を設定",
                                            150,        102, kControls};
// The position in this array is the sort kind: 0 name, 1 extension, 2 date, 3 directory, 4 no
// sorting. Reordering it would change the meaning of stored choices.
constexpr const char* kOptionNames[5] = {"IDC_OPTION3D1", "IDC_OPTION3D2", "IDC_OPTION3D3",
                                         "IDC_OPTION3D4", "IDC_OPTION3D5"};

} // namespace

CSortDlg::CSortDlg(int kind, int direction, QWidget* parent)
    : QDialog(parent), kind_(kind), direction_(direction) {
    widgets::PrepareResources();
    const auto controls = widgets::TemplateControls::build(*this, kTemplate);
    for (int i = 0; i < 5; ++i) {
        options_[i] = controls.get<QRadioButton>(kOptionNames[i]);
    }
    ascending_ = controls.get<QCheckBox>("IDC_CHECK3D1");
    descending_ = controls.get<QCheckBox>("IDC_CHECK3D2");
    ok_ = controls.get<QPushButton>("IDC_COMMAND3D1");
    cancel_ = controls.get<QPushButton>("IDC_COMMAND3D2");

    // A kind outside 0 to 4 checks no button; if the user picks none either, onOk leaves kind_ as
    // it was.
    if (kind >= 0 && kind <= 4) {
        options_[kind]->setChecked(true);
    }
    // Any other direction leaves both boxes off until the first click.
    if (direction == 0 || direction == 1) {
        ascending_->setChecked(direction == 0);
        descending_->setChecked(direction == 1);
    }

    // clicked comes from the user's action and not from setChecked, so the two handlers do not
    // trigger each other. Clicking a box that is already on turns it off and the other one on,
    // which keeps exactly one checked.
    connect(ascending_, &QCheckBox::clicked, this,
            [this](bool on) { descending_->setChecked(!on); });
    connect(descending_, &QCheckBox::clicked, this,
            [this](bool on) { ascending_->setChecked(!on); });
    connect(ok_, &QPushButton::clicked, this, &CSortDlg::onOk);
    connect(cancel_, &QPushButton::clicked, this, [this] { done(0); });
}

void CSortDlg::onOk() {
    for (int i = 0; i < 5; ++i) {
        if (options_[i]->isChecked()) {
            kind_ = i;
            break;
        }
    }
    // Only the ascending box is read; with both boxes off the result is 1, descending.
    direction_ = ascending_->isChecked() ? 0 : 1;
    done(1);
}

// Other keys go to QDialog, where Escape rejects the dialog with result 0.
void CSortDlg::keyPressEvent(QKeyEvent* event) {
    if (!widgets::IsEnterKey(*event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    const std::array<QPushButton*, 2> buttons{ok_, cancel_};
    widgets::ClickFocusedButton(focusWidget(), buttons);
    // Accepting the event even when no button was clicked keeps Enter from travelling on to a
    // parent widget.
    event->accept();
}

} // namespace kiri::contents
