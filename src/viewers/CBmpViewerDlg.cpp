#include "viewers/CBmpViewerDlg.h"

#include "viewers/BitmapFile.h"
#include "widgets/DialogTemplate.h"
#include "widgets/MessageBox.h"
#include "widgets/Resources.h"

#include <QFileInfo>
#include <QPainter>
#include <QScreen>

namespace kiri::viewers {
namespace {

// Template 184: no controls; its size comes from the picture.
constexpr widgets::DialogTemplate kTemplate{"CBmpViewerDlg", 184, u"KIRI BMPﾋﾞｭﾜｰ", 0, 0, {}};

// The client area: the picture's size, as far as the screen has room. The
// sizing border and the caption are the window manager's frame around it.
QSize clientSizeFor(const QImage& picture, const QWidget* parent) {
    QSize size = picture.size();
    const QScreen* screen = parent ? parent->screen() : nullptr;
    if (screen) {
        size = size.boundedTo(screen->availableGeometry().size());
    }
    return size;
}

} // namespace

CBmpViewerDlg::CBmpViewerDlg(QWidget* parent, const QImage& picture, const QString& name)
    : QDialog(parent), picture_(picture) {
    widgets::PrepareResources();
    widgets::TemplateControls::build(*this, kTemplate);
    // The template's builder fixes the size; this window has a sizing border.
    setMinimumSize(1, 1);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(clientSizeFor(picture_, parent));
    setWindowTitle(Caption(name));
}

QString CBmpViewerDlg::Caption(const QString& name) {
    return QStringLiteral(" KIRI BMPビュワー 《") + name + QStringLiteral("》");
}

void CBmpViewerDlg::Show(QWidget* parent, const QString& path, const QString& name) {
    const BitmapFile::Result read = BitmapFile::Read(path);
    if (read.problem != BitmapFile::Problem::None) {
        widgets::MessageBox::Run(parent, QMessageBox::NoIcon, QStringLiteral("BMPビュワー"),
                                 BitmapFile::Message(read.problem), QMessageBox::Ok);
        return;
    }
    CBmpViewerDlg viewer(parent, read.picture, name.isEmpty() ? QFileInfo(path).fileName() : name);
    viewer.exec();
}

void CBmpViewerDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

} // namespace kiri::viewers
