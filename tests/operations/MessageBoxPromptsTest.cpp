/*
 * Drives real message boxes and checks which answer comes back for a click, a key press or Escape.
 * Message() blocks until its box closes, so a polling timer is armed beforehand; it finds the box
 * from inside the modal event loop, inspects it and presses the row's button or key. A second test
 * checks that the progress and wait windows belong to the main window and live exactly as long as
 * the objects returned for them.
 */
#include "operations/MessageBoxPrompts.h"

#include "operations/CExtractProgressDlg.h"
#include "operations/CPackProgressDlg.h"
#include "operations/CWaitDlg.h"
#include "support/QtTestEnvironment.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using kiri::operations::MessageAnswer;
using kiri::operations::MessageButtons;
using kiri::operations::MessageIcon;

// Handed to GoogleTest before the tests run, since widgets cannot be created without a running Qt
// application; GoogleTest deletes it at the end.
const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

// Runs `answer` on the message box as soon as it is shown.
void AnswerNextBox(std::function<void(QMessageBox*)> answer) {
    // Must be called before the box is opened, as opening blocks the caller. The timer is on the
    // heap because it has to outlive this function and fire from the box's own event loop.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        // Until a message box is the active modal widget the cast gives null, and the timer simply
        // tries again 10 ms later.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Stopped before answering, so that events processed during the answer cannot trigger
            // a second one. Deletion is deferred because this lambda is still running inside the
            // timer's signal; destroying the timer here would destroy the lambda too.
            timer->stop();
            timer->deleteLater();
            answer(box);
        }
    });
    timer->start();
}

// Every button of every kind of box, pressed with the mouse, and the keys:
// the answer is the button's, and the buttons read as on a Japanese desktop.
TEST(MessageBoxPrompts, EachButtonKeyAndCloseGivesItsAnswer) {
    QWidget owner;
    kiri::operations::MessageBoxPrompts prompts(&owner, QString());
    // For Click, the row's button is the one pressed. For AccessKey it selects the letter, and for
    // Enter and Escape it is NoButton and goes unused.
    enum class Press { Click, Enter, Escape, AccessKey };
    struct Row {
        MessageIcon icon;
        MessageButtons buttons;
        QMessageBox::Icon boxIcon;
        QStringList texts; // the buttons' texts, in Qt's order
        Press press;
        QMessageBox::StandardButton button; // the one clicked, or the key's letter holder
        MessageAnswer answer;
    };
    const QStringList okCancel = {QStringLiteral("OK"), QStringLiteral("ｷｬﾝｾﾙ")};
    const QStringList yesNo = {QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)")};
    // Cancel has no access key, so the three-button rows reach it with Escape.
    const QStringList yesNoCancel = yesNo + QStringList{QStringLiteral("ｷｬﾝｾﾙ")};
    // Escape means Cancel wherever there is a Cancel button, and in a box with a lone OK it gives
    // Ok. Enter on an OK/Cancel box gives Ok, so OK is the default button. The YesNo rows have no
    // Escape case.
    const Row rows[] = {
        {MessageIcon::Information,
         MessageButtons::Ok,
         QMessageBox::Information,
         {QStringLiteral("OK")},
         Press::Click,
         QMessageBox::Ok,
         MessageAnswer::Ok},
        {MessageIcon::Information,
         MessageButtons::Ok,
         QMessageBox::Information,
         {QStringLiteral("OK")},
         Press::Escape,
         QMessageBox::NoButton,
         MessageAnswer::Ok},
        {MessageIcon::Question, MessageButtons::OkCancel, QMessageBox::Question, okCancel,
         Press::Click, QMessageBox::Ok, MessageAnswer::Ok},
        {MessageIcon::Question, MessageButtons::OkCancel, QMessageBox::Question, okCancel,
         Press::Enter, QMessageBox::NoButton, MessageAnswer::Ok},
        {MessageIcon::Question, MessageButtons::OkCancel, QMessageBox::Question, okCancel,
         Press::Click, QMessageBox::Cancel, MessageAnswer::Cancel},
        {MessageIcon::Question, MessageButtons::OkCancel, QMessageBox::Question, okCancel,
         Press::Escape, QMessageBox::NoButton, MessageAnswer::Cancel},
        {MessageIcon::Warning, MessageButtons::YesNoCancel, QMessageBox::Warning, yesNoCancel,
         Press::Click, QMessageBox::No, MessageAnswer::No},
        {MessageIcon::Warning, MessageButtons::YesNoCancel, QMessageBox::Warning, yesNoCancel,
         Press::AccessKey, QMessageBox::Yes, MessageAnswer::Yes},
        {MessageIcon::Warning, MessageButtons::YesNoCancel, QMessageBox::Warning, yesNoCancel,
         Press::Escape, QMessageBox::NoButton, MessageAnswer::Cancel},
        {MessageIcon::Stop, MessageButtons::YesNo, QMessageBox::Critical, yesNo, Press::Click,
         QMessageBox::Yes, MessageAnswer::Yes},
        {MessageIcon::Stop, MessageButtons::YesNo, QMessageBox::Critical, yesNo, Press::AccessKey,
         QMessageBox::No, MessageAnswer::No},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.texts.join(u'/').toStdString() + " press " +
                     std::to_string(int(row.press)) + " answer " + std::to_string(int(row.answer)));
        // Set inside the callback, to prove that the box's contents were really inspected and not
        // just that an answer came back.
        bool checked = false;
        // Capturing by reference is fine because Message() does not return before the box has
        // closed, so row and checked are still alive when this runs.
        AnswerNextBox([&](QMessageBox* box) {
            EXPECT_EQ(box->text(), QStringLiteral("マークしたファイルを削除します"));
            EXPECT_EQ(box->windowTitle(), QStringLiteral("書庫ﾌｧｲﾙの削除"));
            EXPECT_EQ(box->icon(), row.boxIcon);
            QStringList texts;
            for (QAbstractButton* button : box->buttons()) {
                texts << button->text();
            }
            // Compared as sets because the order of the buttons depends on the platform's style.
            EXPECT_EQ(QSet<QString>(texts.begin(), texts.end()),
                      QSet<QString>(row.texts.begin(), row.texts.end()));
            checked = true;
            switch (row.press) {
            case Press::Click:
                // button() returns null for a button the box does not have, so a Click row must
                // name one of its own buttons.
                QTest::mouseClick(box->button(row.button), Qt::LeftButton);
                break;
            case Press::Enter:
                QTest::keyClick(box, Qt::Key_Return);
                break;
            case Press::Escape:
                QTest::keyClick(box, Qt::Key_Escape);
                break;
            case Press::AccessKey:
                // The letters match the marks in はい(&Y) and いいえ(&N). The key is sent to the box
                // without a modifier.
                QTest::keyClick(box, row.button == QMessageBox::Yes ? Qt::Key_Y : Qt::Key_N);
                break;
            }
        });
        // Blocks in a nested event loop; the callback armed above runs during this call, and
        // closing the box there produces the return value.
        EXPECT_EQ(prompts.Message(QStringLiteral("マークしたファイルを削除します"),
                                  QStringLiteral("書庫ﾌｧｲﾙの削除"), row.icon, row.buttons, false),
                  row.answer);
        EXPECT_TRUE(checked);
    }
}

// The inner scope is the point of the test: the windows are found below the owner while the
// returned objects live, and must be gone once they are destroyed.
TEST(MessageBoxPrompts, TheWindowsOpenOverTheMainWindowAndCloseWithTheirObjects) {
    QWidget owner;
    kiri::operations::MessageBoxPrompts prompts(&owner, QString());
    {
        auto extract = prompts.OpenExtractProgress();
        auto pack = prompts.OpenPackProgress();
        auto wait = prompts.OpenWaitWindow();
        EXPECT_EQ(owner.findChildren<kiri::operations::CExtractProgressDlg*>().size(), 1);
        EXPECT_EQ(owner.findChildren<kiri::operations::CPackProgressDlg*>().size(), 1);
        EXPECT_EQ(owner.findChildren<kiri::operations::CWaitDlg*>().size(), 1);
        // Beyond being somewhere below the owner, the input window has the owner as its direct
        // parent.
        EXPECT_EQ(extract->InputWindow()->parentWidget(), &owner);
    }
    // No events are processed between the end of the scope and this check, so a window merely
    // scheduled with deleteLater() would still be found here.
    EXPECT_TRUE(owner.findChildren<QDialog*>().isEmpty());
}

} // namespace
