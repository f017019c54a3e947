#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace kiri::widgets {
class Panel3D;
}

namespace kiri::operations {

// The new name of an extracted file (template 205). The caller presets
// NewName and OldName and reads NewName after OK; Esc and cancel leave it
// as it was.
class CRenameDlg : public QDialog {
    Q_OBJECT
public:
    // Names of a file system are at most 255 bytes, the longest a member's
    // real name can be.
    static constexpr int MaxNameLength = 255;

    explicit CRenameDlg(QWidget* parent = nullptr);

    QString NewName;
    QString OldName;

    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void pushMembers();

    QLineEdit* nameEdit_ = nullptr;
    widgets::Panel3D* oldName_ = nullptr;
};

} // namespace kiri::operations
