#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace kiri::contents {

// The sort dialog (template 182): the sort kind as five option buttons,
// the direction as two check boxes kept mutually exclusive. exec() ends with
// 1 for OK and 0 for cancel; afterwards kind() and direction() hold the choice.
class CSortDlg : public QDialog {
    Q_OBJECT
public:
    CSortDlg(int kind, int direction, QWidget* parent = nullptr);

    int kind() const { return kind_; }
    int direction() const { return direction_; }

protected:
    // Enter presses OK or cancel when one of them has the focus, and does
    // nothing anywhere else.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onOk();

    int kind_;
    int direction_;
    QRadioButton* options_[5] = {};
    QCheckBox* ascending_ = nullptr;
    QCheckBox* descending_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace kiri::contents
