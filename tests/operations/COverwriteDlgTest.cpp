/*
 * Drives the overwrite dialog with real clicks and keys, and checks the answer, the dialog result
 * and the layout. Each button but rename closes the dialog at once with its own Answer. Rename
 * asks for a name through RenameQuestions, which ScriptedRename answers from a queue, and closes
 * the dialog only when the name can be used. The fixture creates the application first and gives
 * each test a new directory, where the rename step looks for taken names.
 */
#include "operations/COverwriteDlg.h"

#include "support/Files.h"
#include "support/TempDir.h"
#include "widgets/DialogUnits.h"
#include "widgets/Panel3D.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace kiri::operations;
using kiri::widgets::Panel3D;

namespace {

// QApplication keeps references to argc and argv, so both are static and live as long as it does.
// The object is made on the first call, and later calls return the same one, since a process may
// have only one.
QApplication& App() {
    static int argc = 1;
    static char name[] = "COverwriteDlgTest";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// The rename dialog's answers from a script; refusals are recorded.
class ScriptedRename : public RenameQuestions {
public:
    // An empty optional means the user cancelled the name box. Fill names before rename is
    // clicked: front() on an empty queue is undefined.
    std::optional<QString> AskNewName(QWidget*, const QString& oldName) override {
        offered.push_back(oldName);
        std::optional<QString> next = names.front();
        names.pop_front();
        return next;
    }
    // Title and text are joined by "|", so one comparison checks both.
    void Refuse(QWidget*, const QString& title, const QString& text) override {
        refusals.push_back(title + "|" + text);
    }
    std::deque<std::optional<QString>> names;
    std::vector<QString> offered;
    std::vector<QString> refusals;
};

// The values are plain text for display, and no file is created here. A test that needs something
// on disk writes it into dir itself.
OverwriteQuestion Question(const QString& dir, const QString& name = "README.TXT") {
    OverwriteQuestion question;
    question.EntryName = name;
    question.EntryInfo = QStringLiteral("94-03-01 10:20:30    1234ﾊﾞｲﾄ");
    question.TargetDir = dir + "/";
    question.ExistingPath = dir + "/" + name;
    question.ExistingInfo = QStringLiteral("93-12-24 08:00:00  120000ﾊﾞｲﾄ");
    return question;
}

// An ASSERT needs a function returning void, so a missing button is reported by EXPECT and the
// null pointer still goes back to the caller.
QPushButton* Button(QDialog& dialog, const char* name) {
    auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(button, nullptr) << name;
    return button;
}

// Focus and key handling depend on the window being active, so call this before sending keys or
// asking for focusWidget(). A failed ASSERT leaves only this helper, not the test that called it.
void Show(QDialog& dialog) {
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

// Widgets may not be built before the application exists, so SetUp creates it ahead of the test
// body. The alias below gives the suite its name.
struct Fixture : ::testing::Test {
    void SetUp() override { App(); }
    kiri::test::TempDir dir;
    QString Dir() const { return QString::fromStdString(dir.path().string()); }
    ScriptedRename rename;
};

using COverwriteDlgTest = Fixture;

} // namespace

TEST_F(COverwriteDlgTest, EachButtonGivesItsAnswer) {
    const struct {
        const char* button;
        qint16 answer;
        int result;
    } cases[] = {{"IDC_COMMAND3D1", OverwriteYes, 1},
                 {"IDC_COMMAND3D2", OverwriteAll, 1},
                 {"IDC_COMMAND3D3", OverwriteNo, 1},
                 {"IDC_COMMAND3D4", OverwriteCancel, 0}};
    // The rename script stays empty, so none of these four buttons may ask for a name. Cancel
    // alone ends with result 0.
    for (const auto& c : cases) {
        COverwriteDlg dialog(Question(Dir()), nullptr, &rename);
        Show(dialog);
        QTest::mouseClick(Button(dialog, c.button), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible()) << c.button;
        EXPECT_EQ(dialog.Answer, c.answer) << c.button;
        EXPECT_EQ(dialog.result(), c.result) << c.button;
        EXPECT_TRUE(dialog.NewName.isEmpty());
    }
}

TEST_F(COverwriteDlgTest, EnterClicksTheFocusedButtonAndEscCancels) {
    {
        // The focus starts on yes, so Enter at once overwrites.
        COverwriteDlg dialog(Question(Dir()), nullptr, &rename);
        Show(dialog);
        EXPECT_EQ(dialog.focusWidget(), Button(dialog, "IDC_COMMAND3D1"));
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        EXPECT_EQ(dialog.Answer, OverwriteYes);
        EXPECT_EQ(dialog.result(), 1);
    }
    {
        // Tab goes through the buttons in template order.
        COverwriteDlg dialog(Question(Dir()), nullptr, &rename);
        Show(dialog);
        std::vector<QString> order;
        // The expected order is also the order from left to right: the x values in the layout
        // table below are 7, 50, 93, 134 and 195 for these five buttons.
        for (int i = 0; i < 5; ++i) {
            order.push_back(dialog.focusWidget()->objectName());
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
        }
        EXPECT_EQ(order, (std::vector<QString>{"IDC_COMMAND3D1", "IDC_COMMAND3D3", "IDC_COMMAND3D5",
                                               "IDC_COMMAND3D2", "IDC_COMMAND3D4"}));
    }
    const struct {
        const char* focused;
        qint16 answer;
    } cases[] = {{"IDC_COMMAND3D2", OverwriteAll},
                 {"IDC_COMMAND3D3", OverwriteNo},
                 {"IDC_COMMAND3D4", OverwriteCancel}};
    for (const auto& c : cases) {
        COverwriteDlg dialog(Question(Dir()), nullptr, &rename);
        Show(dialog);
        Button(dialog, c.focused)->setFocus();
        // Key_Enter is the key on the number pad, while the first block sends Key_Return; both
        // must click the focused button.
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Enter);
        EXPECT_EQ(dialog.Answer, c.answer) << c.focused;
        EXPECT_FALSE(dialog.isVisible());
    }
    COverwriteDlg dialog(Question(Dir()), nullptr, &rename);
    Show(dialog);
    // Starting from yes shows that Esc writes cancel itself. If it left Answer alone, a dismissed
    // dialog would overwrite the file.
    dialog.Answer = OverwriteYes;
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(dialog.Answer, OverwriteCancel);
    EXPECT_EQ(dialog.result(), 0);
}

TEST_F(COverwriteDlgTest, RenameRefusesATakenNameAndKeepsAsking) {
    kiri::test::writeFile(dir / "README.TXT", "in the way");
    kiri::test::writeFile(dir / "OTHER.TXT", "taken");
    kiri::test::writeFile(dir / "ReadMe.txt", "taken too");
    COverwriteDlg dialog(Question(Dir()), nullptr, &rename);
    Show(dialog);
    // Cancelled, unchanged, taken, taken in another case, not a file name,
    // then free: only the last ends the question.
    rename.names = {std::nullopt,
                    QStringLiteral("README.TXT"),
                    QStringLiteral("OTHER.TXT"),
                    QStringLiteral("ReadMe.txt"),
                    QStringLiteral("a/b"),
                    QStringLiteral("readme.txt")};
    QPushButton* renameButton = Button(dialog, "IDC_COMMAND3D5");
    // These five rounds use up every name but the last, and the dialog must stay open after each
    // one.
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(renameButton, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible()) << i;
    }
    // Five rounds give three refusals, because cancelling the name box and keeping the old name
    // are passed over in silence. Refusals 0 and 1 are for OTHER.TXT and ReadMe.txt, and 2 is for
    // "a/b", which gets a reason of its own.
    ASSERT_EQ(rename.refusals.size(), 3u);
    const QString taken =
        QStringLiteral("解凍ファイル名変更|同名ファイルがあります、リネームできません。");
    EXPECT_EQ(rename.refusals[0], taken);
    EXPECT_EQ(rename.refusals[1], taken);
    EXPECT_TRUE(rename.refusals[2].startsWith(QStringLiteral("解凍ファイル名変更|")));
    EXPECT_NE(rename.refusals[2], taken);

    // Enter on the focused rename button runs the step again.
    renameButton->setFocus();
    QTest::keyClick(renameButton, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    // "readme.txt" is free although README.TXT and ReadMe.txt exist, because names are compared
    // with their case. The file system under the test must tell case apart too.
    EXPECT_EQ(dialog.Decision(),
              (OverwriteDecision{OverwriteRename, QStringLiteral("readme.txt")}));
    EXPECT_EQ(dialog.result(), 1);
    // Each round offers the entry's own name again, not the one refused just before.
    EXPECT_EQ(rename.offered, std::vector<QString>(6, QStringLiteral("README.TXT")));
}

TEST_F(COverwriteDlgTest, ShowsBothSidesAtTheTemplatePlaces) {
    COverwriteDlg dialog(Question(Dir(), QStringLiteral("名前.txt")), nullptr, &rename);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ｷﾘｺ"));
    auto caption = [&](const char* name) {
        auto* panel = dialog.findChild<Panel3D*>(QString::fromLatin1(name));
        EXPECT_NE(panel, nullptr) << name;
        return panel ? panel->caption() : QString();
    };
    EXPECT_EQ(caption("IDC_PANEL3D2"), QStringLiteral("同名のファイルがあります、上書しますか？"));
    EXPECT_EQ(caption("IDC_PANEL3D3"), QStringLiteral("書庫内ﾌｧｲﾙ："));
    EXPECT_EQ(caption("IDC_PANEL3D6"), QStringLiteral("解凍先ﾌｧｲﾙ："));
    EXPECT_EQ(caption("IDC_PANEL3D4"), QStringLiteral("名前.txt"));
    EXPECT_EQ(caption("IDC_PANEL3D5"), QStringLiteral("94-03-01 10:20:30    1234ﾊﾞｲﾄ"));
    EXPECT_EQ(caption("IDC_PANEL3D8"), QStringLiteral("93-12-24 08:00:00  120000ﾊﾞｲﾄ"));
    // The tooltip carries the full path of the existing file.
    EXPECT_EQ(dialog.findChild<Panel3D*>("IDC_PANEL3D7")->toolTip(), Dir() + "/名前.txt");

    // Places are given in dialog units, which depend on the font, so the expected pixels are
    // worked out from the dialog's own font.
    const auto units = kiri::widgets::DialogUnits::of(dialog.font());
    const struct {
        const char* name;
        int id, x, y, w, h;
        const char16_t* text;
    } controls[] = {
        {"IDC_COMMAND3D1", 154, 7, 96, 42, 12, u"はい(&Y)"},
        {"IDC_COMMAND3D3", 156, 50, 96, 42, 12, u"いいえ(&N)"},
        {"IDC_COMMAND3D5", 281, 93, 96, 40, 12, u"ﾘﾈｰﾑ(&R)"},
        {"IDC_COMMAND3D2", 155, 134, 96, 60, 12, u"すべて上書(&A)"},
        {"IDC_COMMAND3D4", 208, 195, 96, 42, 12, u"ｷｬﾝｾﾙ"},
        {"IDC_PANEL3D2", 139, 35, 12, 172, 10, nullptr},
        {"IDC_PANEL3D4", 113, 67, 34, 139, 9, nullptr},
        {"IDC_PANEL3D5", 121, 67, 45, 134, 9, nullptr},
        {"IDC_PANEL3D6", 140, 17, 56, 49, 9, nullptr},
        {"IDC_PANEL3D7", 125, 67, 56, 139, 9, nullptr},
        {"IDC_PANEL3D8", 127, 67, 67, 136, 9, nullptr},
        {"IDC_PANEL3D3", 119, 17, 34, 49, 9, nullptr},
        {"IDC_PANEL3D9", 128, 11, 28, 222, 55, nullptr},
        {"IDC_PANEL3D1", 109, 5, 4, 235, 86, nullptr},
    };
    for (const auto& c : controls) {
        auto* widget = dialog.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->property("controlId").toInt(), c.id) << c.name;
        EXPECT_EQ(widget->geometry(), units.toPixels(c.x, c.y, c.w, c.h)) << c.name;
        // Rows with a text are buttons, which is what makes the cast valid; keep it so when adding
        // rows. Rows without one are panels, and these must refuse focus or they would turn up
        // among the Tab stops.
        if (c.text) {
            EXPECT_EQ(static_cast<QPushButton*>(widget)->text(), QString::fromUtf16(c.text));
        } else {
            EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus) << c.name;
        }
    }
    auto* icon = dialog.findChild<QLabel*>("IconExclamation");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    // The icon is checked by position alone, without a size.
    EXPECT_EQ(icon->pos(), QPoint(units.x(12), units.y(9)));
}
