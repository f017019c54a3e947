#include "contents/CSortDlg.h"

#include "widgets/DialogUnits.h"
#include "widgets/EnterClicksFocusedButton.h"
#include "widgets/Panel3D.h"
#include "widgets/Resources.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <array>

namespace kiri::contents {

namespace {

using dialogs::nameControl;
using dialogs::placeAt;

// Template 182 in dialog units (x, y, width, height); controls inside a
// frame are placed relative to it.
struct Place {
    int x, y, width, height;
};
constexpr Place kDialog{0, 0, 150, 102};
constexpr Place kPanel{4, 4, 142, 72};
constexpr Place kKindFrame{8, 8, 78, 64};
constexpr Place kDirectionFrame{90, 8, 52, 36};
// The options take the frame's whole inside: the last caption, 15 cells
// wide, needs it beside the style's indicator.
constexpr Place kOptions[5] = {
    {4, 10, 72, 10}, {4, 20, 72, 10}, {4, 30, 72, 10}, {4, 40, 72, 10}, {4, 50, 72, 10}};
constexpr Place kAscending{6, 10, 42, 10};
constexpr Place kDescending{6, 20, 42, 10};
constexpr Place kOk{20, 82, 50, 14};
constexpr Place kCancel{80, 82, 50, 14};

struct OptionText {
    const char* name;
    int id;
    const char16_t* caption;
};
constexpr OptionText kOptionTexts[5] = {
    {"IDC_OPTION3D1", 186, u"名前(&N)"},         {"IDC_OPTION3D2", 187, u"拡張子(&K)"},
    {"IDC_OPTION3D3", 188, u"日付(&H)"},         {"IDC_OPTION3D4", 189, u"ﾃﾞｨﾚｸﾄﾘ(&D)"},
    {"IDC_OPTION3D5", 190, u"ソートしない(&S)"},
};

void Put(QWidget* widget, const dialogs::DialogUnits& units, const Place& place) {
    placeAt(widget, units, place.x, place.y, place.width, place.height);
}

} // namespace

CSortDlg::CSortDlg(int kind, int direction, QWidget* parent)
    : QDialog(parent), kind_(kind), direction_(direction) {
    dialogs::PrepareResources();
    setObjectName(QStringLiteral("CSortDlg"));
    setProperty("controlId", 182);
    setWindowTitle(QStringLiteral("ソートの方法を設定"));
    setFont(dialogs::dialogFont());
    const auto units = dialogs::DialogUnits::of(font());

    // The panel and the frames take no focus: Tab goes only to the controls.
    auto* panel = new dialogs::Panel3D(this);
    nameControl(panel, "IDC_PANEL3D1", 109);
    panel->setFocusPolicy(Qt::NoFocus);
    Put(panel, units, kPanel);

    auto* kindFrame = new QGroupBox(QStringLiteral("ソートの種類"), this);
    nameControl(kindFrame, "IDC_FRAME3D1", 183);
    kindFrame->setFocusPolicy(Qt::NoFocus);
    Put(kindFrame, units, kKindFrame);
    for (int i = 0; i < 5; ++i) {
        options_[i] = new QRadioButton(QString::fromUtf16(kOptionTexts[i].caption), kindFrame);
        nameControl(options_[i], kOptionTexts[i].name, kOptionTexts[i].id);
        Put(options_[i], units, kOptions[i]);
    }

    auto* directionFrame = new QGroupBox(QStringLiteral("方向"), this);
    nameControl(directionFrame, "IDC_FRAME3D2", 184);
    directionFrame->setFocusPolicy(Qt::NoFocus);
    Put(directionFrame, units, kDirectionFrame);
    ascending_ = new QCheckBox(QStringLiteral("昇順(&U)"), directionFrame);
    nameControl(ascending_, "IDC_CHECK3D1", 237);
    Put(ascending_, units, kAscending);
    descending_ = new QCheckBox(QStringLiteral("降順(&D)"), directionFrame);
    nameControl(descending_, "IDC_CHECK3D2", 238);
    Put(descending_, units, kDescending);

    ok_ = new QPushButton(QStringLiteral("Ｏ  Ｋ"), this);
    nameControl(ok_, "IDC_COMMAND3D1", 154);
    Put(ok_, units, kOk);
    cancel_ = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    nameControl(cancel_, "IDC_COMMAND3D2", 155);
    Put(cancel_, units, kCancel);
    // Enter is ours (keyPressEvent), not the buttons' default handling.
    for (QPushButton* button : {ok_, cancel_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setFixedSize(units.x(kDialog.width), units.y(kDialog.height));

    if (kind >= 0 && kind <= 4) {
        options_[kind]->setChecked(true);
    }
    if (direction == 0 || direction == 1) {
        ascending_->setChecked(direction == 0);
        descending_->setChecked(direction == 1);
    }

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
    direction_ = ascending_->isChecked() ? 0 : 1;
    done(1);
}

void CSortDlg::keyPressEvent(QKeyEvent* event) {
    if (!dialogs::IsEnterKey(*event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    const std::array<QPushButton*, 2> buttons{ok_, cancel_};
    dialogs::ClickFocusedButton(focusWidget(), buttons);
    event->accept();
}

} // namespace kiri::contents
