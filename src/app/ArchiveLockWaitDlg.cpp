#include "app/ArchiveLockWaitDlg.h"

#include "app/RunInputFilter.h"
#include "widgets/DialogUnits.h"
#include "widgets/Resources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kiri::app {

QString ArchiveLockWaitDlg::Text(const QString& archivePath) {
    return QStringLiteral("ほかのプログラムが書庫ファイル'%1'を変更しています。\n"
                          "終わるのを待っています。")
        .arg(archivePath);
}

ArchiveLockWaitDlg::ArchiveLockWaitDlg(const QString& archivePath, QWidget* parent)
    : QDialog(parent) {
    widgets::PrepareResources();
    setObjectName(QStringLiteral("ArchiveLockWaitDlg"));
    setProperty(RunInputFilter::ServedDuringRunsProperty, true);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("ｷﾘｺ"));
    setFont(widgets::dialogFont());

    auto* label = new QLabel(Text(archivePath), this);
    label->setObjectName(QStringLiteral("IDC_MESSAGE"));
    label->setTextFormat(Qt::PlainText);
    auto* abort = new QPushButton(QStringLiteral("中止"), this);
    abort->setObjectName(QStringLiteral("IDC_ABORT"));
    abort->setDefault(true);
    connect(abort, &QPushButton::clicked, this, &ArchiveLockWaitDlg::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(abort);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(buttons);
}

void ArchiveLockWaitDlg::reject() {
    emit abandoned();
    hide();
}

} // namespace kiri::app
