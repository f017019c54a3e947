/*
 * Checks the dialog that asks whether a changed file should be updated in the archive. The caller
 * presets Message and Answer and then shows it; a button writes its number to Answer and closes
 * the dialog, while Esc closes it and leaves Answer as it was. One table of buttons serves both
 * the behaviour test and the layout test.
 */
#include "operations/CUpdateConfirmDlg.h"

#include "widgets/DialogUnits.h"
#include "widgets/Panel3D.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using kiri::operations::CUpdateConfirmDlg;
using kiri::widgets::Panel3D;

namespace {

// Later calls return the application made by the first one. The static arguments must outlive it,
// since it refers to them.
QApplication& App() {
    static int argc = 1;
    static char name[] = "CUpdateConfirmDlgTest";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

const QString Message = QStringLiteral("ファイル'README.TXT'が修正されています。");

void Open(CUpdateConfirmDlg& dialog) {
    dialog.Message = Message;
    // The preset equals the answer expected from the cancel button, so for that row 3 is right
    // whether the click writes it or leaves it.
    dialog.Answer = 3;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

QPushButton* Button(CUpdateConfirmDlg& dialog, const char* name) {
    auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(button, nullptr) << name;
    return button;
}

// One row per button: what it is called and shows, what it leaves in Answer and result(), and
// where it stands. x and width are in dialog units; the row's y of 60 and height of 12 are shared
// and given in the layout test.
struct ButtonCase {
    const char* name;
    int id;
    const char16_t* text;
    qint16 answer;
    int result;
    int x, width;
};
constexpr ButtonCase kButtons[] = {
    {"IDC_COMMAND3D1", 154, u"はい(&Y)", 0, 1, 7, 48},
    {"IDC_COMMAND3D2", 155, u"すべて更新(&A)", 1, 1, 57, 60},
    {"IDC_COMMAND3D3", 156, u"いいえ(&N)", 2, 1, 119, 48},
    {"IDCANCEL", 2, u"ｷｬﾝｾﾙ", 3, 0, 169, 46},
};

} // namespace

TEST(CUpdateConfirmDlg, ButtonsAndEnterSetTheAnswer) {
    App();
    for (const ButtonCase& c : kButtons) {
        // Four buttons in two ways make eight dialogs, each built anew because a closed one cannot
        // be tried again. Seven of them end; Enter on cancel is the eighth.
        for (bool byEnter : {false, true}) {
            CUpdateConfirmDlg dialog;
            Open(dialog);
            QPushButton* button = Button(dialog, c.name);
            if (byEnter) {
                button->setFocus();
                QTest::keyClick(button, Qt::Key_Return);
            } else {
                QTest::mouseClick(button, Qt::LeftButton);
            }
            // Enter on the cancel button does nothing; the dialog stays.
            const bool ends = !byEnter || c.answer != 3;
            EXPECT_EQ(dialog.isVisible(), !ends) << c.name << byEnter;
            if (ends) {
                EXPECT_EQ(dialog.Answer, c.answer) << c.name;
                EXPECT_EQ(dialog.result(), c.result) << c.name;
            }
        }
    }
}

TEST(CUpdateConfirmDlg, EscKeepsThePresetAnswer) {
    App();
    CUpdateConfirmDlg dialog;
    Open(dialog);
    // Set after Open and different from its 3, so that an Esc which wrote the cancel answer would
    // be noticed.
    dialog.Answer = 2; // whatever the preset, Esc leaves it
    EXPECT_EQ(dialog.focusWidget(), Button(dialog, "IDC_COMMAND3D1"));
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Answer, 2);
    // The result is 0 even though Answer reads 2, so a caller has to preset Answer to what Esc
    // should mean.
    EXPECT_EQ(dialog.result(), 0);
}

TEST(CUpdateConfirmDlg, ShowsTheMessageAtTheTemplatePlaces) {
    App();
    CUpdateConfirmDlg dialog;
    Open(dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ｷﾘｺ"));
    EXPECT_EQ(dialog.findChild<Panel3D*>("IDC_PANEL3D2")->caption(), Message);
    // The second line is fixed text; the caller supplies only the first.
    EXPECT_EQ(dialog.findChild<Panel3D*>("IDC_PANEL3D3")->caption(),
              QStringLiteral("書庫内ファイルを更新しますか？"));
    const auto units = kiri::widgets::DialogUnits::of(dialog.font());
    for (const ButtonCase& c : kButtons) {
        QPushButton* button = Button(dialog, c.name);
        EXPECT_EQ(button->text(), QString::fromUtf16(c.text));
        EXPECT_EQ(button->property("controlId").toInt(), c.id);
        EXPECT_EQ(button->geometry(), units.toPixels(c.x, 60, c.width, 12)) << c.name;
    }
    const struct {
        const char* name;
        int id, x, y, w, h;
    } panels[] = {{"IDC_PANEL3D1", 109, 5, 4, 212, 50},
                  {"IDC_PANEL3D2", 139, 35, 12, 176, 10},
                  {"IDC_PANEL3D3", 119, 35, 32, 176, 10}};
    for (const auto& p : panels) {
        auto* panel = dialog.findChild<Panel3D*>(QString::fromLatin1(p.name));
        ASSERT_NE(panel, nullptr) << p.name;
        EXPECT_EQ(panel->property("controlId").toInt(), p.id);
        EXPECT_EQ(panel->geometry(), units.toPixels(p.x, p.y, p.w, p.h)) << p.name;
        EXPECT_EQ(panel->focusPolicy(), Qt::NoFocus);
    }
}
