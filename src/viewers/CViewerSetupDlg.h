#pragma once

#include "app/ViewOption.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kiri::viewers {

// The viewer setup (template 214, "KIRI ﾋﾞｭﾜｰｾｯﾄｱｯﾌﾟ"): background and text
// colour, font and tab size, shown on a sample. OK ends with 1 only when
// the tab size is a whole number from 1 to 16; "ｷｬﾝｾﾙ" ends with 0.
class CViewerSetupDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpTopic = 47000;

    explicit CViewerSetupDlg(const app::ViewOption& option, QWidget* parent = nullptr);

    // The choices; after OK they hold what the user set.
    app::ViewOption Option;

    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void chooseBackColor();
    void chooseTextColor();
    void chooseFont();
    void showSample();

    QPlainTextEdit* sample_ = nullptr;
    QLineEdit* tabSize_ = nullptr;
    QPushButton* buttons_[6] = {};
};

} // namespace kiri::viewers
