/*
 * Turns a table of control rows into child widgets of a dialog. build() prepares the dialog and
 * its units, then has make() create, name and place the widget of each row. The names and widgets
 * are recorded in step, so one index stands for the same control in both lists. find() searches
 * them during the build, to resolve a row's parent, and later for get(). Stacking order is settled
 * in a last pass, when all the controls exist.
 */
#include "widgets/DialogTemplate.h"

#include "widgets/Panel3D.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <cstring>

namespace kiri::widgets {
namespace {

// The text must end in a zero, since fromUtf16() is given no length.
QString textOf(const ControlTemplate& control) {
    return control.text ? QString::fromUtf16(control.text) : QString();
}

Qt::Alignment panelAlignment(unsigned style) {
    // AlignLeft wins when a row has both alignment styles.
    if (style & AlignLeft) {
        return Qt::AlignLeft;
    }
    return (style & AlignRight) ? Qt::AlignRight : Qt::AlignHCenter;
}

QWidget* makePushButton(QWidget* parent, const ControlTemplate& control) {
    auto* button = new QPushButton(textOf(control), parent);
    // A push button in a QDialog is auto-default unless told otherwise. DefaultButton is applied
    // afterwards, so a row with both styles becomes the default button without being auto-default.
    if (control.style & NotAutoDefault) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    if (control.style & DefaultButton) {
        button->setDefault(true);
    }
    return button;
}

QWidget* makePanel(QWidget* parent, const ControlTemplate& control) {
    auto* panel = new Panel3D(parent);
    panel->setCaption(textOf(control));
    panel->setAlignment(panelAlignment(control.style) | Qt::AlignVCenter);
    if (control.style & Unframed) {
        panel->setFrameStyle(QFrame::NoFrame);
    }
    panel->setWordWrap((control.style & WordWrap) != 0);
    return panel;
}

QWidget* makeGroupBox(QWidget* parent, const ControlTemplate& control) {
    auto* frame = new QGroupBox(textOf(control), parent);
    // A frame takes no focus: Tab goes only to the controls.
    frame->setFocusPolicy(Qt::NoFocus);
    return frame;
}

QWidget* makePicture(QWidget* parent, const ControlTemplate& control) {
    auto* picture = new QLabel(parent);
    picture->setPixmap(QPixmap(textOf(control)));
    return picture;
}

QWidget* makeProgress(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

} // namespace

TemplateControls TemplateControls::build(QWidget& dialog, const DialogTemplate& dialogTemplate) {
    if (dialogTemplate.name) {
        nameControl(&dialog, dialogTemplate.name, dialogTemplate.id);
    }
    if (dialogTemplate.title) {
        dialog.setWindowTitle(QString::fromUtf16(dialogTemplate.title));
    }
    // The font must be set before the units are taken from it, and before the size is worked out
    // from the units. The child widgets inherit it as well.
    dialog.setFont(dialogFont());
    TemplateControls made;
    made.units_ = DialogUnits::of(dialog.font());
    dialog.setFixedSize(made.units_.x(dialogTemplate.width), made.units_.y(dialogTemplate.height));

    made.names_.reserve(dialogTemplate.controls.size());
    made.widgets_.reserve(dialogTemplate.controls.size());
    QLabel* waitingForBuddy = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = made.make(dialog, control);
        // A buddy can only be set once the next row's widget exists, so the label waits for one
        // round. The wait is cleared before the current row may start its own, which lets labels
        // follow one another. A label in the last row gets no buddy, and on a widget that is no
        // QLabel the style has no effect.
        if (waitingForBuddy) {
            waitingForBuddy->setBuddy(widget);
            waitingForBuddy = nullptr;
        }
        if (control.style & BuddyOfNext) {
            waitingForBuddy = qobject_cast<QLabel*>(widget);
        }
        // Unnamed rows are recorded too, as null, to keep both lists in step with the table. Only
        // the pointer is kept, so the name strings must live as long as this object.
        made.names_.push_back(control.name);
        made.widgets_.push_back(widget);
    }
    // The last of them first, so that the first lies lowest.
    for (std::size_t i = made.widgets_.size(); i-- > 0;) {
        if (dialogTemplate.controls[i].style & Beneath) {
            made.widgets_[i]->lower();
        }
    }
    return made;
}

QWidget* TemplateControls::make(QWidget& dialog, const ControlTemplate& control) const {
    // Only rows already recorded can be found, so naming a later row as parent ends the program in
    // find().
    QWidget* parent = control.parent ? find(control.parent) : &dialog;
    QWidget* widget = nullptr;
    switch (control.kind) {
    case ControlKind::PushButton:
        widget = makePushButton(parent, control);
        break;
    case ControlKind::CheckBox:
        widget = new QCheckBox(textOf(control), parent);
        break;
    case ControlKind::RadioButton:
        widget = new QRadioButton(textOf(control), parent);
        break;
    case ControlKind::GroupBox:
        widget = makeGroupBox(parent, control);
        break;
    case ControlKind::Panel:
        widget = makePanel(parent, control);
        break;
    case ControlKind::Label:
        widget = new QLabel(textOf(control), parent);
        break;
    case ControlKind::Picture:
        widget = makePicture(parent, control);
        break;
    case ControlKind::Edit:
        widget = new QLineEdit(parent);
        break;
    case ControlKind::List:
        widget = new QListWidget(parent);
        break;
    case ControlKind::Combo:
        widget = new QComboBox(parent);
        break;
    case ControlKind::Progress:
        widget = makeProgress(parent);
        break;
    case ControlKind::Custom:
        // A Custom row must supply this function, and it must return a widget, which is used right
        // below.
        widget = control.make(parent);
        break;
    }
    if (control.name) {
        nameControl(widget, control.name, control.id);
    }
    if (control.style & PixelSize) {
        // Only the size is in pixels; the position is still converted from dialog units.
        widget->setGeometry(units_.x(control.x), units_.y(control.y), control.width,
                            control.height);
    } else {
        placeAt(widget, units_, control.x, control.y, control.width, control.height);
    }
    // An explicit hide() keeps the control hidden when the dialog is shown, while its other
    // children appear with it.
    if (control.style & Hidden) {
        widget->hide();
    }
    if (control.style & Disabled) {
        widget->setEnabled(false);
    }
    return widget;
}

// Searches in table order, so the earlier of two rows with the same name is found. Unnamed rows
// are skipped because strcmp() cannot take null.
QWidget* TemplateControls::lookup(const char* name) const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] && std::strcmp(names_[i], name) == 0) {
            return widgets_[i];
        }
    }
    return nullptr;
}

// Never returns null: qFatal() ends the program, so callers use the result without a test.
QWidget* TemplateControls::find(const char* name) const {
    QWidget* widget = lookup(name);
    if (!widget) {
        qFatal("dialog template: no control named %s", name);
    }
    return widget;
}

// Called by get() when the cast fails, so that get() never hands out null either.
void TemplateControls::wrongClass(const char* name) {
    qFatal("dialog template: control %s is of another class", name);
}

} // namespace kiri::widgets
