/*
 * Lets the user pick colours, font and tab size, working on its own copy of the view options. Each
 * colour or font choice goes into that copy at once and the sample is redrawn from it, while the
 * tab size stays text in its field until OK checks it. A cancelled dialog can therefore still hold
 * changed colours or a changed font, so the caller must look at the result before using the copy.
 */
#include "viewers/CViewerSetupDlg.h"

#include "dialogs/HelpWindow.h"
#include "widgets/DialogTemplate.h"
#include "widgets/EnterClicksFocusedButton.h"
#include "widgets/MessageBox.h"
#include "widgets/Resources.h"
#include "widgets/StoredFontSize.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

namespace kiri::viewers {
namespace {

using widgets::ControlKind;
using widgets::NotAutoDefault;

// Template 214 in dialog units.
constexpr widgets::ControlTemplate kControls[] = {
    {ControlKind::GroupBox, "IDC_FRAME1", 186, u"色とフォントの設定", 6, 4, 188, 68},
    {ControlKind::PushButton, "IDC_BCOLOR", 251, u"背景色(&D)...", 8, 12, 52, 14, NotAutoDefault,
     "IDC_FRAME1"},
    {ControlKind::PushButton, "IDC_MCOLOR", 266, u"文字色(&S)...", 8, 30, 52, 14, NotAutoDefault,
     "IDC_FRAME1"},
    {ControlKind::PushButton, "IDC_FONT", 267, u"ﾌｫﾝﾄ(&F)...", 8, 48, 52, 14, NotAutoDefault,
     "IDC_FRAME1"},
    {ControlKind::Custom, "IDC_SAMPLE", 138, nullptr, 66, 10, 116, 54, widgets::NoStyle,
     "IDC_FRAME1", widgets::makeControl<QPlainTextEdit>},
    {ControlKind::GroupBox, "IDC_FRAME2", 187, u"タブサイズの設定", 6, 74, 188, 24},
    {ControlKind::Panel, "IDC_PANEL3D1", 139, u"タブの文字数(&T)：", 8, 10, 72, 10,
     widgets::Unframed | widgets::AlignLeft | widgets::BuddyOfNext, "IDC_FRAME2"},
    {ControlKind::Edit, "IDC_TABSIZE", 270, nullptr, 82, 9, 24, 12, widgets::NoStyle, "IDC_FRAME2"},
    {ControlKind::PushButton, "IDOK", 154, u"OK", 36, 102, 40, 14, NotAutoDefault},
    {ControlKind::PushButton, "IDCANCEL", 155, u"ｷｬﾝｾﾙ", 80, 102, 40, 14, NotAutoDefault},
    {ControlKind::PushButton, "IDC_HELP", 156, u"ヘルプ(&H)", 124, 102, 40, 14, NotAutoDefault},
};
constexpr widgets::DialogTemplate kTemplate{"CViewerSetupDlg", 214, u"KIRI ﾋﾞｭﾜｰｾｯﾄｱｯﾌﾟ", 200, 120,
                                            kControls};

// Red sits in the lowest byte: 0x00FF8040 gives red 64, green 128 and blue 255. Bits above the
// lower 24 are ignored.
QColor colorOf(quint32 bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// The inverse of colorOf; alpha is dropped and the top byte stays 0. The shifts bind tighter than
// the ORs, so each component lands in its own byte.
quint32 bgrOf(const QColor& color) {
    return static_cast<quint32>(color.red()) | static_cast<quint32>(color.green()) << 8 |
           static_cast<quint32>(color.blue()) << 16;
}

} // namespace

CViewerSetupDlg::CViewerSetupDlg(const app::ViewOption& option, QWidget* parent)
    : QDialog(parent), Option(option) {
    widgets::PrepareResources();
    const auto controls = widgets::TemplateControls::build(*this, kTemplate);
    sample_ = controls.get<QPlainTextEdit>("IDC_SAMPLE");
    sample_->setReadOnly(true);
    // Without focus the sample is skipped by Tab and by clicks, so the keyboard stays with the
    // real controls.
    sample_->setFocusPolicy(Qt::NoFocus);
    sample_->setPlainText(QStringLiteral("表示試験\nABCDEFG12345\nabcdefg12345"));
    tabSize_ = controls.get<QLineEdit>("IDC_TABSIZE");
    tabSize_->setText(QString::number(option.TabSize));
    // The order fixes the indexes used by the connections below; a name moved here must be moved
    // there too.
    const char* names[] = {"IDOK", "IDCANCEL", "IDC_HELP", "IDC_BCOLOR", "IDC_MCOLOR", "IDC_FONT"};
    for (int i = 0; i < 6; ++i) {
        buttons_[i] = controls.get<QPushButton>(names[i]);
    }
    connect(buttons_[0], &QPushButton::clicked, this, &CViewerSetupDlg::accept);
    connect(buttons_[1], &QPushButton::clicked, this, &CViewerSetupDlg::reject);
    connect(buttons_[2], &QPushButton::clicked, this,
            [] { dialogs::HelpWindow::showTopic(HelpTopic); });
    connect(buttons_[3], &QPushButton::clicked, this, &CViewerSetupDlg::chooseBackColor);
    connect(buttons_[4], &QPushButton::clicked, this, &CViewerSetupDlg::chooseTextColor);
    connect(buttons_[5], &QPushButton::clicked, this, &CViewerSetupDlg::chooseFont);
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(helpKey, &QShortcut::activated, this, [] { dialogs::HelpWindow::showTopic(18000); });
    showSample();
}

// Redraws the sample from Option alone, so it has to run after each change to a colour or the
// font. The tab size has no effect on it.
void CViewerSetupDlg::showSample() {
    QPalette palette = sample_->palette();
    palette.setColor(QPalette::Base, colorOf(Option.BackColor));
    palette.setColor(QPalette::Text, colorOf(Option.TextColor));
    sample_->setPalette(palette);
    // An empty name means that no font is chosen: the sample takes the dialog's font, and FontSize
    // is not used.
    if (Option.FontName.isEmpty()) {
        sample_->setFont(font());
        return;
    }
    QFont sampleFont(Option.FontName);
    widgets::StoredFontSize::Apply(sampleFont, Option.FontSize);
    sample_->setFont(sampleFont);
}

void CViewerSetupDlg::chooseBackColor() {
    const QColor chosen = QColorDialog::getColor(colorOf(Option.BackColor), this);
    // A cancelled colour dialog returns an invalid colour, which leaves Option as it was.
    if (chosen.isValid()) {
        Option.BackColor = bgrOf(chosen);
        showSample();
    }
}

void CViewerSetupDlg::chooseTextColor() {
    const QColor chosen = QColorDialog::getColor(colorOf(Option.TextColor), this);
    if (chosen.isValid()) {
        Option.TextColor = bgrOf(chosen);
        showSample();
    }
}

// Starts from the font the sample shows, so accepting it unchanged still stores a name where there
// was none. Only family and size are kept; bold or italic is lost, as the redrawn sample shows.
void CViewerSetupDlg::chooseFont() {
    bool ok = false;
    const QFont chosen =
        QFontDialog::getFont(&ok, sample_->font(), this, QString(), QFontDialog::MonospacedFonts);
    if (!ok) {
        return;
    }
    Option.FontName = chosen.family();
    Option.FontSize = widgets::StoredFontSize::Of(chosen);
    showSample();
}

void CViewerSetupDlg::accept() {
    bool number = false;
    const int size = tabSize_->text().trimmed().toInt(&number);
    // Blanks around the number are allowed: " 8 " passes, while an empty field, "4.5", "0" and
    // "17" are refused. A refusal keeps the dialog open with the entry selected for retyping.
    if (!number || size < 1 || size > 16) {
        widgets::MessageBox::Run(this, QMessageBox::Warning, QStringLiteral("ｷﾘｺ"),
                                 QStringLiteral("1 から 16 までの整数を入力してください。"),
                                 QMessageBox::Ok,
                                 {QMessageBox::Ok, QStringLiteral("TabSizeRange")});
        tabSize_->setFocus();
        tabSize_->selectAll();
        return;
    }
    // The range check has to come first; after it the value fits the narrower type.
    Option.TabSize = static_cast<qint16>(size);
    done(1);
}

// Enter goes to the button helper and never reaches QDialog, whose own handling could click a
// default button. Other keys, Esc included, keep the usual dialog behaviour.
void CViewerSetupDlg::keyPressEvent(QKeyEvent* event) {
    if (widgets::IsEnterKey(*event)) {
        widgets::ClickFocusedButton(focusWidget(), buttons_);
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kiri::viewers
