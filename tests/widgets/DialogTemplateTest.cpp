// A dialog built from its template: every control at its place in dialog
// units inside its parent, named and numbered, in table order for Tab, with
// the styles of its row.

#include "widgets/DialogTemplate.h"

#include "support/QtTestEnvironment.h"
#include "widgets/Panel3D.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace kiri::widgets;

// A namespace-scope initializer registers the environment before main runs any test. GoogleTest
// takes ownership of the object, so nothing here may delete it.
const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

// A control class the template has no kind for, made through the factory in its Custom row.
// Q_OBJECT in a .cpp file is why the moc output is included at the end of this file.
class Tally : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

// The order of rows matters: the label's buddy is the row right after it, and Tab is expected to
// follow the table. A row that names a parent is placed relative to that parent: KIND_A at (4, 10)
// inside KIND at (4, 18) lies at (8, 28) of the dialog. FRAME stands third on purpose, so that
// Beneath has earlier controls to go under.
constexpr ControlTemplate kControls[] = {
    {ControlKind::Label, "NAME_LABEL", NoControlId, u"名前(&N):", 4, 4, 30, 10, BuddyOfNext},
    {ControlKind::Edit, "NAME", 11, nullptr, 36, 4, 60, 12},
    {ControlKind::Panel, "FRAME", 10, nullptr, 2, 2, 96, 60, Beneath},
    {ControlKind::GroupBox, "KIND", 12, u"種類", 4, 18, 50, 30},
    {ControlKind::RadioButton, "KIND_A", 13, u"A(&A)", 4, 10, 40, 10, NoStyle, "KIND"},
    {ControlKind::CheckBox, "CHECK", 14, u"確認(&C)", 60, 18, 36, 10, Hidden},
    {ControlKind::Progress, "BAR", 15, nullptr, 4, 50, 92, 8},
    {ControlKind::Custom, "TALLY", 16, nullptr, 60, 30, 36, 10, NoStyle, nullptr,
     &makeControl<Tally>},
    {ControlKind::PushButton, "OK", 1, u"O K", 10, 64, 40, 14, DefaultButton},
    {ControlKind::PushButton, "STOP", 2, u"中止", 54, 64, 40, 14, NotAutoDefault | Disabled},
};
// The size is in dialog units like the rows: the buttons end at 64 + 14 = 78 of the 80 units of
// height.
constexpr DialogTemplate kTemplate{"TestDlg", 300, u"テスト", 100, 80, kControls};

TEST(DialogTemplate, BuildsEveryRowAsWritten) {
    QDialog dialog;
    const auto controls = TemplateControls::build(dialog, kTemplate);
    const DialogUnits& units = controls.units();
    EXPECT_EQ(dialog.objectName(), "TestDlg");
    EXPECT_EQ(dialog.property("controlId").toInt(), 300);
    EXPECT_EQ(dialog.windowTitle(), "テスト");
    EXPECT_EQ(dialog.font(), dialogFont());
    // Minimum and maximum are both checked because their being equal is what keeps the user from
    // resizing the dialog.
    EXPECT_EQ(dialog.minimumSize(), QSize(units.x(100), units.y(80)));
    EXPECT_EQ(dialog.maximumSize(), dialog.minimumSize());

    // Fatal on a mismatch, since the loop pairs built controls with rows by index and would read
    // past the end of a shorter list.
    ASSERT_EQ(controls.all().size(), std::size(kControls));
    for (std::size_t i = 0; i < std::size(kControls); ++i) {
        const ControlTemplate& row = kControls[i];
        const QWidget* widget = controls.all()[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(widget->objectName(), row.name);
        // A row with NoControlId must leave the property unset, not store the marker as a number.
        EXPECT_EQ(widget->property("controlId").isValid(), row.id != NoControlId);
        if (row.id != NoControlId) {
            EXPECT_EQ(widget->property("controlId").toInt(), row.id);
        }
        // Both sides are relative to the parent widget, so the same check holds for KIND_A inside
        // its group box.
        EXPECT_EQ(widget->geometry(), units.toPixels(row.x, row.y, row.width, row.height));
        EXPECT_EQ(widget->parentWidget()->objectName(), row.parent ? row.parent : "TestDlg");
    }

    EXPECT_EQ(controls.get<QLabel>("NAME_LABEL")->buddy(), controls.get<QLineEdit>("NAME"));
    EXPECT_EQ(controls.get<QRadioButton>("KIND_A")->text(), "A(&A)");
    EXPECT_EQ(controls.get<QGroupBox>("KIND")->focusPolicy(), Qt::NoFocus);
    EXPECT_NE(controls.get<Tally>("TALLY"), nullptr);
    EXPECT_EQ(controls.get<QProgressBar>("BAR")->value(), 0);
    EXPECT_TRUE(controls.get<QPushButton>("OK")->isDefault());
    // A push button in a QDialog is auto-default unless told otherwise, so this shows that the
    // row's style was applied.
    EXPECT_FALSE(controls.get<QPushButton>("STOP")->autoDefault());
    EXPECT_FALSE(controls.get<QPushButton>("STOP")->isEnabled());
    EXPECT_TRUE(controls.has("CHECK"));
    EXPECT_FALSE(controls.has("MISSING"));

    dialog.show();
    dialog.activateWindow();
    // Keyboard focus needs an active window; without one focusWidget() may be null, and the Tab
    // loop below dereferences it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Means something only after show(), as no child of an unshown dialog is visible.
    EXPECT_FALSE(controls.get<QCheckBox>("CHECK")->isVisible());
    // The frame lies under the controls made before it.
    EXPECT_EQ(dialog.children().indexOf(controls.get<Panel3D>("FRAME")), 0);
    // Tab follows the table: the edit, the option inside the frame, the OK
    // button (the hidden check box and the disabled button take no focus).
    QStringList tabs;
    QWidget* focus = controls.get<QLineEdit>("NAME");
    focus->setFocus();
    // Each pass notes the focused control before pressing Tab, so three passes record the start
    // and two moves; where the last Tab leads is not checked.
    for (int i = 0; i < 3; ++i) {
        tabs << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(tabs, QStringList({"NAME", "KIND_A", "OK"}));
}

TEST(DialogTemplate, PanelsTakeTheirCaptionAlignmentAndFrame) {
    // CENTRED has no styles and so shows the defaults, centred and framed; the other two panels
    // turn the frame off and pick a side.
    constexpr ControlTemplate rows[] = {
        {ControlKind::Panel, "CENTRED", 1, u"中", 0, 0, 40, 10},
        {ControlKind::Panel, "LEFT", 2, u"左", 0, 10, 40, 10, Unframed | AlignLeft},
        {ControlKind::Panel, "RIGHT", 3, u"右", 0, 20, 40, 10, Unframed | AlignRight | WordWrap},
        {ControlKind::Picture, "ICON", 4, u":/icon202.xpm", 12, 9, 32, 32, PixelSize},
    };
    QDialog dialog;
    // Null name and title and NoControlId make a nameless template, which must leave the dialog's
    // own name and number unset.
    const auto controls = TemplateControls::build(
        dialog, DialogTemplate{nullptr, NoControlId, nullptr, 40, 70, rows});
    EXPECT_TRUE(dialog.objectName().isEmpty());
    EXPECT_FALSE(dialog.property("controlId").isValid());
    auto* centred = controls.get<Panel3D>("CENTRED");
    EXPECT_EQ(centred->caption(), "中");
    EXPECT_EQ(centred->alignment(), Qt::AlignCenter);
    EXPECT_EQ(centred->frameShape(), QFrame::Panel);
    auto* left = controls.get<Panel3D>("LEFT");
    EXPECT_EQ(left->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(left->frameShape(), QFrame::NoFrame);
    auto* right = controls.get<Panel3D>("RIGHT");
    EXPECT_EQ(right->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_TRUE(right->wordWrap());
    EXPECT_FALSE(left->wordWrap());
    const DialogUnits& units = controls.units();
    // PixelSize affects only the size: the position (12, 9) is still scaled from dialog units,
    // while 32 by 32 stays in pixels.
    EXPECT_EQ(controls.get<QLabel>("ICON")->geometry(), QRect(units.x(12), units.y(9), 32, 32));
}

} // namespace

#include "DialogTemplateTest.moc"
