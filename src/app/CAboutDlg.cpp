#include "app/CAboutDlg.h"

#include "app/Version.h"
#include "dialogs/DialogUnits.h"
#include "dialogs/Panel3D.h"
#include "dialogs/Resources.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace kiri::app {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    dialogs::PrepareResources();
    using dialogs::placeAt;
    setObjectName(QStringLiteral("CAboutDlg"));
    setProperty("controlId", 100);
    setWindowTitle(QStringLiteral("バージョン情報"));
    setFont(dialogs::dialogFont());
    const auto units = dialogs::DialogUnits::of(font());

    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap(QStringLiteral(":/icon2.xpm")));
    placeAt(icon, units, 10, 10, 24, 24);

    auto* name = new QLabel(QStringLiteral("ｷﾘｺ  LZH/ZIP 書庫管理プログラム"), this);
    placeAt(name, units, 40, 10, 150, 10);
    auto* note = new QLabel(QStringLiteral("LZH 書庫の作成・解凍と ZIP 書庫の解凍"), this);
    placeAt(note, units, 40, 24, 150, 10);

    versionPanel_ = new dialogs::Panel3D(this);
    dialogs::nameControl(versionPanel_, "IDC_VERNO", 101);
    versionPanel_->setCaption(QStringLiteral("Ver ") + QString::fromLatin1(Version));
    placeAt(versionPanel_, units, 40, 40, 70, 12);

    auto* ok = new QPushButton(QStringLiteral("Ｏ  Ｋ"), this);
    dialogs::nameControl(ok, "IDOK", 1);
    ok->setDefault(true);
    placeAt(ok, units, 130, 40, 50, 14);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(units.x(200), units.y(64));
}

} // namespace kiri::app
