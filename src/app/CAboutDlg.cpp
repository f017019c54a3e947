/*
 * Builds a small fixed dialog from a constexpr table of controls in dialog units, then fills in
 * the version text when the dialog is constructed. The OK button's click is connected to accept(),
 * which closes the box.
 */
#include "app/CAboutDlg.h"

#include "app/Version.h"
#include "widgets/DialogTemplate.h"
#include "widgets/Panel3D.h"
#include "widgets/Resources.h"

#include <QPushButton>

namespace kiri::app {
namespace {

using widgets::ControlKind;

// Dialog 100 in dialog units.
constexpr widgets::ControlTemplate kControls[] = {
    {ControlKind::Picture, nullptr, widgets::NoControlId, u":/icon2.xpm", 10, 10, 24, 24},
    {ControlKind::Label, nullptr, widgets::NoControlId, u"ｷﾘｺ  LZH/ZIP 書庫管理プログラム", 40, 10,
     150, 10},
    {ControlKind::Label, nullptr, widgets::NoControlId, u"LZH 書庫の作成・解凍と ZIP 書庫の解凍",
     40, 24, 150, 10},
    {ControlKind::Panel, "IDC_VERNO", 101, nullptr, 40, 40, 70, 12},
    {ControlKind::PushButton, "IDOK", 1, u"Ｏ  Ｋ", 130, 40, 50, 14, widgets::DefaultButton},
};
constexpr widgets::DialogTemplate kTemplate{"CAboutDlg", 100, u"バージョン情報",
                                            200,         64,  kControls};

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    // Comes before the build because the table names its picture by a Qt resource path,
    // ":/icon2.xpm".
    widgets::PrepareResources();
    const auto controls = widgets::TemplateControls::build(*this, kTemplate);
    // The string must match the control's name in kControls, where the panel has no text; its
    // caption is set below.
    versionPanel_ = controls.get<widgets::Panel3D>("IDC_VERNO");
    versionPanel_->setCaption(QStringLiteral("Ver ") + QString::fromLatin1(Version));
    connect(controls.get<QPushButton>("IDOK"), &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace kiri::app
