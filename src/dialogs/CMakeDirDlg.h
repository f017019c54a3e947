#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace kiri::dialogs {

// The name of a new subdirectory (template 110). OK reads the name back and
// ends with 1; cancel ends with 0.
class CMakeDirDlg : public QDialog {
    Q_OBJECT
public:
    // One file-system name: at most 255 bytes.
    static constexpr int MaxNameLength = 255;

    explicit CMakeDirDlg(QWidget* parent = nullptr);

    QString Name;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* nameEdit_ = nullptr;
};

} // namespace kiri::dialogs
