/*
 * Shows the first icon of a file in a modal window: the constructor loads the picture, then builds
 * the empty template, and the paint handler draws it unscaled.
 */
#include "viewers/CIconViewerDlg.h"

#include "viewers/IconFile.h"
#include "widgets/DialogTemplate.h"
#include "widgets/Resources.h"

#include <QPainter>

namespace kiri::viewers {
namespace {

// Template 185: a fixed frame of 85 × 29 dialog units, no controls.
constexpr widgets::DialogTemplate kTemplate{"CIconViewerDlg", 185, u"KIRI ICONﾋﾞｭﾜｰ", 85, 29, {}};

} // namespace

CIconViewerDlg::CIconViewerDlg(QWidget* parent, const QString& path)
    : QDialog(parent), icon_(IconFile::FirstIcon(path)) {
    widgets::PrepareResources();
    widgets::TemplateControls::build(*this, kTemplate);
}

void CIconViewerDlg::Show(QWidget* parent, const QString& path) {
    CIconViewerDlg viewer(parent, path);
    viewer.exec();
}

void CIconViewerDlg::paintEvent(QPaintEvent*) {
    // A null icon_ means that no icon was obtained; the window still opens, blank.
    if (icon_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, icon_);
}

} // namespace kiri::viewers
