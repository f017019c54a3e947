/*
 * Builds one row of push buttons from template entries, naming and placing each through the
 * DialogUnits helpers. The parent owns the buttons; the returned pointers only give access to
 * them.
 */
#include "widgets/TemplateButtons.h"

#include <QPushButton>

namespace kiri::dialogs {

std::vector<QPushButton*> makeTemplateButtons(QWidget* parent, const DialogUnits& units,
                                              std::span<const TemplateButton> buttons, int top,
                                              int height) {
    std::vector<QPushButton*> made;
    made.reserve(buttons.size());
    for (const TemplateButton& place : buttons) {
        auto* button = new QPushButton(QString::fromUtf16(place.text), parent);
        nameControl(button, place.name, place.id);
        placeAt(button, units, place.x, top, place.width, height);
        // In a QDialog push buttons are auto-default unless told otherwise, and Enter would then
        // press one.
        button->setAutoDefault(false);
        button->setDefault(false);
        made.push_back(button);
    }
    return made;
}

} // namespace kiri::dialogs
