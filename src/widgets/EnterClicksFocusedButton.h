#pragma once

#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>
#include <span>

namespace kiri::widgets {

// Whether the key is Enter (either the main one or the keypad's).
inline bool IsEnterKey(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// Enter in these dialogs clicks the button that has the focus when it is one
// of `buttons`, and does nothing otherwise (no default button).
inline void ClickFocusedButton(const QWidget* focus, std::span<QPushButton* const> buttons) {
    for (QPushButton* button : buttons) {
        if (button == focus) {
            button->click();
            return;
        }
    }
}

} // namespace kiri::widgets
