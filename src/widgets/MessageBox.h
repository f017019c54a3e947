#pragma once

#include <QMessageBox>
#include <QString>

namespace kiri::widgets {

// The program's message boxes: Qt's box with the given icon, title, text and
// buttons, whose standard buttons carry the texts and access keys of a
// Japanese desktop ("OK", "ｷｬﾝｾﾙ", "はい(&Y)", "いいえ(&N)", …) whatever the
// locale or the installed translations say.
class MessageBox {
public:
    struct Options {
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QString objectName; // for tests that look for one box
    };

    // Shows the box modally over `parent` and returns the button pressed;
    // a box closed without a button (Esc, the title bar) answers with its
    // escape button, NoButton when it has none.
    static QMessageBox::StandardButton Run(QWidget* parent, QMessageBox::Icon icon,
                                           const QString& title, const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           const Options& options);
    static QMessageBox::StandardButton Run(QWidget* parent, QMessageBox::Icon icon,
                                           const QString& title, const QString& text,
                                           QMessageBox::StandardButtons buttons);

    // The Japanese text of a standard button; empty for one the program never
    // shows (Qt's own text then stands).
    static QString ButtonText(QMessageBox::StandardButton button);
    // Gives every standard button of `box` its Japanese text.
    static void SetButtonTexts(QMessageBox& box);
};

} // namespace kiri::widgets
