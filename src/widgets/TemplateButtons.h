#pragma once

#include "widgets/DialogUnits.h"

#include <span>
#include <vector>

class QPushButton;
class QWidget;

namespace kiri::dialogs {

// One push button of a dialog template, in dialog units.
struct TemplateButton {
    const char* name;
    int id;
    const char16_t* text;
    int x, width;
};

// Makes a row of template buttons at `top`, in the template's order, which is
// also the tab order. None is a default button: Enter is the dialog's own.
std::vector<QPushButton*> makeTemplateButtons(QWidget* parent, const DialogUnits& units,
                                              std::span<const TemplateButton> buttons, int top,
                                              int height);

} // namespace kiri::dialogs
