/*
 * Builds the wait window from a fixed table of controls and fills in the archive's path. The
 * button and Esc both end in reject(), which tells the listener through a signal and only hides
 * the window, leaving its deletion to the owner.
 */
#include "app/ArchiveLockWaitDlg.h"

#include "app/RunInputFilter.h"
#include "widgets/DialogTemplate.h"
#include "widgets/Panel3D.h"
#include "widgets/Resources.h"

#include <QPushButton>

namespace kiri::app {

namespace {

// In dialog units: the message, the archive in a sunken panel, 中止.
constexpr widgets::ControlTemplate kControls[] = {
    {widgets::ControlKind::Label, "IDC_MESSAGE", widgets::NoControlId,
     u"ほかのプログラムがこの書庫ファイルを変更しています。\n終わるのを待っています。", 8, 6, 212,
     20, widgets::WordWrap},
    {widgets::ControlKind::Panel, "IDC_ARCHIVE", widgets::NoControlId, nullptr, 8, 28, 212, 12,
     widgets::AlignLeft},
    {widgets::ControlKind::PushButton, "IDC_ABORT", widgets::NoControlId, u"中止", 89, 46, 50, 14,
     widgets::DefaultButton},
};
// The width is the 212 of the message and the panel plus 8 on each side; the button's middle, 89 +
// 25, is half of it.
constexpr widgets::DialogTemplate kTemplate{
    "ArchiveLockWaitDlg", widgets::NoControlId, u"ｷﾘｺ", 228, 66, kControls};

} // namespace

ArchiveLockWaitDlg::ArchiveLockWaitDlg(const QString& archivePath, QWidget* parent)
    : QDialog(parent) {
    widgets::PrepareResources();
    setModal(false);
    setProperty(RunInputFilter::ServedDuringRunsProperty, true);
    const auto controls = widgets::TemplateControls::build(*this, kTemplate);
    auto* archive = controls.get<widgets::Panel3D>("IDC_ARCHIVE");
    // A long path keeps its beginning and its name; the whole one is the tip.
    archive->setCaption(archive->fontMetrics().elidedText(archivePath, Qt::ElideMiddle,
                                                          archive->contentsRect().width() - 4));
    archive->setToolTip(archivePath);
    connect(controls.get<QPushButton>("IDC_ABORT"), &QPushButton::clicked, this,
            &ArchiveLockWaitDlg::reject);
}

// QDialog::reject is not called, so neither rejected nor finished is emitted: a listener must
// connect to abandoned.
void ArchiveLockWaitDlg::reject() {
    emit abandoned();
    hide();
}

} // namespace kiri::app
