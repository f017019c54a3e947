/*
 * Shows modal message boxes whose buttons carry fixed Japanese texts. Run() builds the box,
 * applies the options, replaces the button texts and waits for the answer, which it returns as a
 * standard button. ButtonText() is the one table of texts, and JapaneseTranslator reads it too.
 */
#include "widgets/MessageBox.h"

#include <QAbstractButton>

namespace kiri::widgets {

QString MessageBox::ButtonText(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Ok:
        return QStringLiteral("OK");
    case QMessageBox::Cancel:
        return QStringLiteral("ｷｬﾝｾﾙ");
    case QMessageBox::Yes:
        return QStringLiteral("はい(&Y)");
    case QMessageBox::No:
        return QStringLiteral("いいえ(&N)");
    case QMessageBox::Abort:
        return QStringLiteral("中止(&A)");
    case QMessageBox::Retry:
        return QStringLiteral("再試行(&R)");
    case QMessageBox::Ignore:
        return QStringLiteral("無視(&I)");
    case QMessageBox::Help:
        return QStringLiteral("ﾍﾙﾌﾟ(&H)");
    case QMessageBox::Close:
        return QStringLiteral("閉じる(&C)");
    default:
        break;
    }
    return {};
}

void MessageBox::SetButtonTexts(QMessageBox& box) {
    for (QAbstractButton* button : box.buttons()) {
        const QString text = ButtonText(box.standardButton(button));
        // A custom button counts as NoButton; like a standard button without an entry in the
        // table, it yields an empty text and keeps its own label.
        if (!text.isEmpty()) {
            button->setText(text);
        }
    }
}

QMessageBox::StandardButton MessageBox::Run(QWidget* parent, QMessageBox::Icon icon,
                                            const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            const Options& options) {
    QMessageBox box(icon, title, text, buttons, parent);
    if (!options.objectName.isEmpty()) {
        box.setObjectName(options.objectName);
    }
    // When no default is chosen here, QMessageBox picks one itself.
    if (options.defaultButton != QMessageBox::NoButton) {
        box.setDefaultButton(options.defaultButton);
    }
    // The constructor has made the buttons by now, and the box isn't shown yet, so it is laid out
    // for the widths of the new texts.
    SetButtonTexts(box);
    box.exec();
    // exec()'s own result is the button's number only for a press; a box
    // closed by Esc reports its escape button through clickedButton().
    return box.clickedButton() ? box.standardButton(box.clickedButton()) : QMessageBox::NoButton;
}

QMessageBox::StandardButton MessageBox::Run(QWidget* parent, QMessageBox::Icon icon,
                                            const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons) {
    return Run(parent, icon, title, text, buttons, Options{});
}

} // namespace kiri::widgets
