#pragma once

#include "widgets/DialogUnits.h"

#include <QWidget>
#include <span>
#include <vector>

namespace kiri::widgets {

// The kinds of control a dialog template holds.
enum class ControlKind {
    PushButton,
    CheckBox,
    RadioButton,
    GroupBox, // a titled frame; the controls naming it as parent lie inside
    Panel,    // Panel3D: a sunken panel or, unframed, a caption
    Label,    // a plain QLabel
    Picture,  // a QLabel showing the picture whose resource is the text
    Edit,
    List,
    Combo,
    Progress, // a percentage bar, 0 to 100
    Custom,   // made by the row's `make`
};

// Styles of a template control, combined with |.
enum ControlStyle : unsigned {
    NoStyle = 0,
    // Push button: neither default nor auto-default, Enter being the dialog's own.
    NotAutoDefault = 1u << 0,
    // Push button: the dialog's default button.
    DefaultButton = 1u << 1,
    // Panel: no frame. Without AlignLeft or AlignRight the caption is centred.
    Unframed = 1u << 2,
    AlignLeft = 1u << 3,
    AlignRight = 1u << 4,
    WordWrap = 1u << 5,
    // Lies beneath the controls made before it (frames under their texts).
    Beneath = 1u << 6,
    Hidden = 1u << 7,
    Disabled = 1u << 8,
    // Label: its access key goes to the next control of the table.
    BuddyOfNext = 1u << 9,
    // The width and height are pixels, not dialog units (icons).
    PixelSize = 1u << 10,
};

// One control of a dialog template. The rectangle is in dialog units,
// relative to the parent: the dialog, or the group box named as `parent`,
// which comes earlier in the table.
struct ControlTemplate {
    ControlKind kind;
    const char* name;     // object name; nullptr for none
    int id;               // the controlId property; NoControlId for none
    const char16_t* text; // caption, title or picture; nullptr for none
    int x, y, width, height;
    unsigned style = NoStyle;
    const char* parent = nullptr;
    QWidget* (*make)(QWidget* parent) = nullptr; // ControlKind::Custom only
};

// Makes a control of a class of its own, for ControlKind::Custom.
template <class Widget> QWidget* makeControl(QWidget* parent) {
    return new Widget(parent);
}

// A dialog template: the window's name and number, its title (nullptr when
// the dialog sets its own), its size in dialog units and its controls in
// template order, which is also the tab order.
struct DialogTemplate {
    const char* name; // nullptr for none
    int id;
    const char16_t* title;
    int width, height;
    std::span<const ControlTemplate> controls;
};

// The controls built from a template, found by their template names.
class TemplateControls {
public:
    // Builds `dialogTemplate` into `dialog`: name, number, title, the dialog
    // font and the fixed size, then every control in table order.
    static TemplateControls build(QWidget& dialog, const DialogTemplate& dialogTemplate);

    const DialogUnits& units() const { return units_; }

    // The control named `name`, as the class it was made as. A name the
    // template lacks, or another class, is a fault of the code and ends the
    // program at once.
    template <class Widget> Widget* get(const char* name) const {
        auto* widget = qobject_cast<Widget*>(find(name));
        if (!widget) {
            wrongClass(name);
        }
        return widget;
    }

    bool has(const char* name) const { return lookup(name) != nullptr; }

    // The controls in table order.
    const std::vector<QWidget*>& all() const { return widgets_; }

private:
    QWidget* find(const char* name) const;
    QWidget* lookup(const char* name) const;
    [[noreturn]] static void wrongClass(const char* name);
    QWidget* make(QWidget& dialog, const ControlTemplate& control) const;

    DialogUnits units_;
    std::vector<const char*> names_;
    std::vector<QWidget*> widgets_;
};

} // namespace kiri::widgets
