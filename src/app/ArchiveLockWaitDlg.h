#pragma once

#include <QDialog>

namespace kiri::app {

// Shown while a change of an archive waits for another program's change of
// the same archive to end: says so, and its 中止 button (or Esc) gives the
// wait up. Modeless, and served while the library runs.
class ArchiveLockWaitDlg : public QDialog {
    Q_OBJECT
public:
    ArchiveLockWaitDlg(const QString& archivePath, QWidget* parent = nullptr);

signals:
    void abandoned();

public slots:
    void reject() override;
};

} // namespace kiri::app
