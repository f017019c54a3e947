#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QRadioButton;

namespace kiri::viewers {

// The viewer's find dialog (template 188, "文字列の検索"): the text to find
// and the direction. "検索(&F)" ends with 1, Esc and "ｷｬﾝｾﾙ" with 0.
class CFindDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFindDlg(const QString& preset, QWidget* parent = nullptr);

    // After OK: the text typed and whether upward was chosen.
    QString SearchText;
    bool Upward = false;

    void accept() override;

private:
    QLineEdit* text_ = nullptr;
    QRadioButton* upward_ = nullptr;
};

} // namespace kiri::viewers
