/*
 * Checks the dialog that asks for a new name for an extracted file. The caller sets OldName and
 * NewName before showing it; NewName takes the typed text on OK or Enter and keeps the preset on
 * Cancel or Esc. Open brings a dialog to the state where a name has been typed, and the tests then
 * end it in different ways or compare an unopened one with its template.
 */
#include "operations/CRenameDlg.h"

#include "widgets/DialogUnits.h"
#include "widgets/Panel3D.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using kiri::operations::CRenameDlg;
using kiri::widgets::Panel3D;

namespace {

// The application is made once and never deleted. Its arguments are static because QApplication
// holds on to them by reference.
QApplication& App() {
    static int argc = 1;
    static char name[] = "CRenameDlgTest";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

QLineEdit* Edit(CRenameDlg& dialog) {
    return dialog.findChild<QLineEdit*>(QStringLiteral("IDC_NEWNAME"));
}

// The dialog shown with both names preset to `name`, and `typed` in its box.
void Open(CRenameDlg& dialog, const QString& name, const QString& typed) {
    dialog.OldName = name;
    dialog.NewName = name;
    dialog.show();
    // The box can hold the focus only in an active window, so the wait comes before the focus
    // check.
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_EQ(dialog.focusWidget(), Edit(dialog));
    // Without the selection the typed text would be inserted beside the preset name instead of
    // replacing it.
    Edit(dialog)->selectAll();
    Edit(dialog)->insert(typed); // replaces the selection, as typing does
}

} // namespace

TEST(CRenameDlg, OkAndEnterTakeTheTypedNameCancelAndEscDoNot) {
    App();
    const QString longName = QStringLiteral("ずっと長い名前の ファイル-2024.txt");
    const struct {
        const char* how;
        int result;
        bool taken;
    } cases[] = {{"enter", 1, true}, {"ok", 1, true}, {"cancel", 0, false}, {"esc", 0, false}};
    for (const auto& c : cases) {
        CRenameDlg dialog;
        Open(dialog, QStringLiteral("README.TXT"), longName);
        EXPECT_EQ(dialog.findChild<Panel3D*>("IDC_PANEL3D4")->caption(), "README.TXT");
        // Made a std::string so that == compares the characters and not the pointers.
        const std::string how = c.how;
        if (how == "enter") {
            QTest::keyClick(Edit(dialog), Qt::Key_Return);
        } else if (how == "esc") {
            QTest::keyClick(Edit(dialog), Qt::Key_Escape);
        } else {
            QTest::mouseClick(dialog.findChild<QPushButton*>(how == "ok" ? "IDC_OK" : "IDC_CANCEL"),
                              Qt::LeftButton);
        }
        EXPECT_FALSE(dialog.isVisible()) << c.how;
        EXPECT_EQ(dialog.result(), c.result) << c.how;
        // Long real names are kept whole.
        EXPECT_EQ(dialog.NewName, c.taken ? longName : QStringLiteral("README.TXT")) << c.how;
    }
}

// The dialog is not opened here, so IDC_PANEL3D4 still shows the template's "ABCDEFGH.IJK". After
// Open the same panel shows OldName, as the test above checks.
TEST(CRenameDlg, TemplatePlaces) {
    App();
    CRenameDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("解凍ファイル名変更"));
    const auto units = kiri::widgets::DialogUnits::of(dialog.font());
    EXPECT_EQ(Edit(dialog)->geometry(), units.toPixels(69, 26, 63, 12));
    EXPECT_EQ(Edit(dialog)->property("controlId").toInt(), 138);
    const struct {
        const char* name;
        int id;
        const char16_t* caption;
    } panels[] = {{"IDC_PANEL3D2", 139, u"書庫内ﾌｧｲﾙ名："},
                  {"IDC_PANEL3D3", 119, u"新しいﾌｧｲﾙ名："},
                  {"IDC_PANEL3D4", 113, u"ABCDEFGH.IJK"},
                  {"IDC_PANEL3D1", 109, u""}};
    for (const auto& p : panels) {
        auto* panel = dialog.findChild<Panel3D*>(QString::fromLatin1(p.name));
        ASSERT_NE(panel, nullptr) << p.name;
        EXPECT_EQ(panel->property("controlId").toInt(), p.id);
        EXPECT_EQ(panel->caption(), QString::fromUtf16(p.caption));
        // The panels take no focus, which leaves the keyboard to the edit box and the buttons.
        EXPECT_EQ(panel->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(dialog.findChild<QPushButton*>("IDC_OK")->text(), QStringLiteral("O K"));
    EXPECT_EQ(dialog.findChild<QPushButton*>("IDC_OK")->property("controlId").toInt(), 114);
    EXPECT_EQ(dialog.findChild<QPushButton*>("IDC_CANCEL")->text(), QStringLiteral("ｷｬﾝｾﾙ"));
    EXPECT_EQ(dialog.findChild<QPushButton*>("IDC_CANCEL")->property("controlId").toInt(), 115);
}
