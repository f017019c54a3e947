#include "operations/MessageBoxPrompts.h"

#include "operations/CExtractProgressDlg.h"
#include "operations/CPackProgressDlg.h"
#include "operations/CWaitDlg.h"
#include "support/QtTestEnvironment.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using kiri::operations::MessageAnswer;
using kiri::operations::MessageButtons;
using kiri::operations::MessageIcon;

const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

// Runs `answer` on the message box as soon as it is shown.
void AnswerNextBox(std::function<void(QMessageBox*)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(box);
        }
    });
    timer->start();
}

TEST(MessageBoxPrompts, BoxesShowTheGivenTextTitleIconAndButtons) {
    QWidget owner;
    kiri::operations::MessageBoxPrompts prompts(&owner, QString());
    struct Row {
        MessageIcon icon;
        MessageButtons buttons;
        QMessageBox::Icon boxIcon;
        QMessageBox::StandardButtons boxButtons;
        QMessageBox::StandardButton click;
        MessageAnswer answer;
    };
    const Row rows[] = {
        {MessageIcon::Information, MessageButtons::Ok, QMessageBox::Information, QMessageBox::Ok,
         QMessageBox::Ok, MessageAnswer::Ok},
        {MessageIcon::Question, MessageButtons::OkCancel, QMessageBox::Question,
         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, MessageAnswer::Cancel},
        {MessageIcon::Warning, MessageButtons::YesNoCancel, QMessageBox::Warning,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No,
         MessageAnswer::No},
        {MessageIcon::Stop, MessageButtons::YesNo, QMessageBox::Critical,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, MessageAnswer::Yes},
    };
    for (const Row& row : rows) {
        bool checked = false;
        AnswerNextBox([&](QMessageBox* box) {
            EXPECT_EQ(box->text(), QStringLiteral("マークしたファイルを削除します"));
            EXPECT_EQ(box->windowTitle(), QStringLiteral("書庫ﾌｧｲﾙの削除"));
            EXPECT_EQ(box->icon(), row.boxIcon);
            EXPECT_EQ(box->standardButtons(), row.boxButtons);
            checked = true;
            box->button(row.click)->click();
        });
        EXPECT_EQ(prompts.Message(QStringLiteral("マークしたファイルを削除します"),
                                  QStringLiteral("書庫ﾌｧｲﾙの削除"), row.icon, row.buttons, false),
                  row.answer);
        EXPECT_TRUE(checked);
    }
}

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
        EXPECT_EQ(extract->InputWindow()->parentWidget(), &owner);
    }
    EXPECT_TRUE(owner.findChildren<QDialog*>().isEmpty());
}

} // namespace
