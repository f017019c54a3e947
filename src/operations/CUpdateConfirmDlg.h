#pragma once

#include <QDialog>
#include <QString>
#include <array>

class QPushButton;

namespace kiri::widgets {
class Panel3D;
}

namespace kiri::operations {

// The question whether an edited copy goes back into the archive
// (template 199). The caller sets Message and presets Answer (3), runs the
// dialog and reads Answer: 0 yes, 1 update all, 2 no, 3 cancel. Esc leaves
// the preset.
class CUpdateConfirmDlg : public QDialog {
    Q_OBJECT
public:
    explicit CUpdateConfirmDlg(QWidget* parent = nullptr);

    // Runs the question for `message` over `parent` and returns its answer.
    static int Run(QWidget* parent, const QString& message);

    qint16 Answer = 3;
    QString Message;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void answer(qint16 code, int result);

    widgets::Panel3D* message_ = nullptr;
    // The buttons Enter clicks when they have the focus: yes, all, no.
    std::array<QPushButton*, 3> enterButtons_{};
};

} // namespace kiri::operations
