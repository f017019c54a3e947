/*
 * Drives the sort dialog through its real widgets and reads the outcome back from result(), kind()
 * and direction(). Controls are found by object name: the kinds 0 to 4 sit on five option buttons,
 * and the direction on two check boxes, 0 for ascending and 1 for descending. A test gives the
 * constructor a kind and a direction, works the controls by mouse or key, and then checks what the
 * dialog hands over. OK ends with 1 and Cancel with 0. Each test calls App() first, because Qt
 * cannot create a widget before the application object exists.
 */
#include "contents/CSortDlg.h"

#include "widgets/DialogUnits.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using kiri::contents::CSortDlg;

namespace {

// One application for the whole program, never destroyed: its teardown at
// exit would outlive the platform plugin.
QApplication& App() {
    // QApplication keeps a reference to argc and the argv pointer for its whole life, so all three
    // are static like the application itself.
    static int argc = 1;
    static char name[] = "CSortDlgTest";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// findChild searches the whole tree below the dialog, so a control nested in a frame is found too.
// The expectation prints the name when nothing matches, which identifies the missing control
// before a caller uses the pointer.
template <typename T> T* Control(CSortDlg& dialog, const char* name) {
    T* control = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// Kinds count from 0 and the object names from 1, so kind 3 is IDC_OPTION3D4. The temporary string
// lives until the call returns, which keeps c_str() valid for the lookup.
QRadioButton* Option(CSortDlg& dialog, int kind) {
    return Control<QRadioButton>(dialog, ("IDC_OPTION3D" + std::to_string(kind + 1)).c_str());
}

} // namespace

TEST(CSortDlg, ShowsTheGivenKindAndDirection) {
    App();
    struct Case {
        int kind, direction;
        int checkedOption; // -1: none
        bool ascending, descending;
    } cases[] = {{0, 0, 0, true, false},
                 {3, 1, 3, false, true},
                 {4, 0, 4, true, false},
                 {7, 5, -1, false, false},
                 {-1, 1, -1, false, true}};
    // Kind and direction are judged apart: {-1, 1} checks no option but still checks descending,
    // while {7, 5} leaves all five options and both boxes off.
    for (const Case& c : cases) {
        CSortDlg dialog(c.kind, c.direction);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(Option(dialog, i)->isChecked(), i == c.checkedOption) << c.kind << " " << i;
        }
        EXPECT_EQ(Control<QCheckBox>(dialog, "IDC_CHECK3D1")->isChecked(), c.ascending);
        EXPECT_EQ(Control<QCheckBox>(dialog, "IDC_CHECK3D2")->isChecked(), c.descending);
    }
    CSortDlg dialog(0, 0);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ソートの方法を設定"));
    EXPECT_EQ(Option(dialog, 3)->text(), QStringLiteral("ﾃﾞｨﾚｸﾄﾘ(&D)"));
    EXPECT_EQ(Control<QPushButton>(dialog, "IDC_COMMAND3D1")->property("controlId").toInt(), 154);
    EXPECT_EQ(Control<QGroupBox>(dialog, "IDC_FRAME3D1")->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(Control<QWidget>(dialog, "IDC_PANEL3D1")->focusPolicy(), Qt::NoFocus);
}

TEST(CSortDlg, DirectionBoxesStayExclusiveAndOkHandsTheChoiceOver) {
    App();
    CSortDlg dialog(1, 0);
    dialog.show();
    auto* ascending = Control<QCheckBox>(dialog, "IDC_CHECK3D1");
    auto* descending = Control<QCheckBox>(dialog, "IDC_CHECK3D2");
    // Starts from ascending. A click on either box must move the other one the opposite way,
    // whether the clicked box goes on or off.
    QTest::mouseClick(descending, Qt::LeftButton);
    EXPECT_TRUE(descending->isChecked());
    EXPECT_FALSE(ascending->isChecked());
    QTest::mouseClick(descending, Qt::LeftButton); // off again: ascending comes on
    EXPECT_FALSE(descending->isChecked());
    EXPECT_TRUE(ascending->isChecked());
    // Switching the checked box off brings the other one on, so the dialog stands at descending
    // when OK is pressed below.
    QTest::mouseClick(ascending, Qt::LeftButton);
    EXPECT_TRUE(descending->isChecked());

    QTest::mouseClick(Option(dialog, 2), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(dialog, "IDC_COMMAND3D1"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(dialog.kind(), 2);
    EXPECT_EQ(dialog.direction(), 1);
}

TEST(CSortDlg, OkWithoutAnyChoiceKeepsTheKindAndCancelEndsWithZero) {
    App();
    CSortDlg odd(9, 7); // nothing checked
    odd.show();
    Control<QPushButton>(odd, "IDC_COMMAND3D1")->click();
    EXPECT_EQ(odd.result(), 1);
    // With no option checked there is no new kind to take, so the 9 given to the constructor comes
    // back unchanged, although it is outside 0 to 4.
    EXPECT_EQ(odd.kind(), 9);
    EXPECT_EQ(odd.direction(), 1); // ascending off means descending

    CSortDlg dialog(2, 0);
    dialog.show();
    QTest::mouseClick(Option(dialog, 0), Qt::LeftButton);
    Control<QPushButton>(dialog, "IDC_COMMAND3D2")->click();
    EXPECT_EQ(dialog.result(), 0);
    // The click on option 0 changed only the button; kind() still gives the 2 from the constructor
    // because Cancel hands nothing over.
    EXPECT_EQ(dialog.kind(), 2);
}

TEST(CSortDlg, EnterPressesOnlyAFocusedButton) {
    App();
    CSortDlg dialog(0, 0);
    dialog.show();
    // A widget gets the keyboard focus only in the active window, so this has to come before the
    // focus is relied on.
    QApplication::setActiveWindow(&dialog);
    auto* option = Option(dialog, 4);
    option->setFocus();
    QTest::mouseClick(option, Qt::LeftButton);
    QTest::keyClick(option, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()); // Enter elsewhere does nothing

    auto* cancel = Control<QPushButton>(dialog, "IDC_COMMAND3D2");
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);

    CSortDlg second(0, 0);
    second.show();
    QApplication::setActiveWindow(&second);
    QTest::mouseClick(Option(second, 4), Qt::LeftButton);
    auto* ok = Control<QPushButton>(second, "IDC_COMMAND3D1");
    ok->setFocus();
    // Key_Enter is the keypad key and Key_Return the main one; both must press the focused button.
    QTest::keyClick(ok, Qt::Key_Enter);
    EXPECT_EQ(second.result(), 1);
    EXPECT_EQ(second.kind(), 4);
}

TEST(CSortDlg, ControlsSitAtTheirTemplatePlaces) {
    App();
    CSortDlg dialog(0, 0);
    // The expected places are in dialog units, which depend on the font, so they are converted
    // with the dialog's own font instead of fixed pixels.
    const auto units = kiri::widgets::DialogUnits::of(dialog.font());
    EXPECT_EQ(Control<QPushButton>(dialog, "IDC_COMMAND3D1")->geometry(),
              units.toPixels(20, 82, 50, 14));
    EXPECT_EQ(Control<QPushButton>(dialog, "IDC_COMMAND3D2")->geometry(),
              units.toPixels(80, 82, 50, 14));
    EXPECT_EQ(Control<QGroupBox>(dialog, "IDC_FRAME3D2")->geometry(),
              units.toPixels(90, 8, 52, 36));
    EXPECT_EQ(dialog.size(), QSize(units.x(150), units.y(102)));
    // Every control lies inside the dialog.
    for (QWidget* child : dialog.findChildren<QWidget*>()) {
        // A child's own geometry is relative to its parent, which may be a frame, so its corner is
        // mapped to the dialog before the comparison.
        const QRect inDialog(child->mapTo(&dialog, QPoint(0, 0)), child->size());
        EXPECT_TRUE(dialog.rect().contains(inDialog)) << child->objectName().toStdString();
    }
}
