// Qt's own dialogs and button boxes show the same Japanese buttons as the
// program's message boxes, and Qt's other texts in Japanese where Qt's
// translation is installed.

#include "widgets/JapaneseTranslator.h"

#include "support/QtTestEnvironment.h"
#include "widgets/Resources.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Sets up the Qt test environment before the first test; GoogleTest owns and deletes it.
const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

// The search goes through all descendants, so it also finds buttons in a box nested inside a
// dialog. A set drops order and duplicates, and texts keep their "&" mnemonics.
QSet<QString> ButtonTexts(const QWidget& dialog) {
    QSet<QString> texts;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        texts << button->text();
    }
    return texts;
}

TEST(JapaneseTranslator, StandardButtonsOfButtonBoxesAndQtDialogsAreJapanese) {
    // Comes before any widget is made, because standard buttons are given their texts on creation.
    kiri::widgets::PrepareResources();
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                         QDialogButtonBox::No | QDialogButtonBox::Abort | QDialogButtonBox::Retry |
                         QDialogButtonBox::Ignore);
    // Compares whole sets: seven buttons must give exactly these seven texts.
    EXPECT_EQ(ButtonTexts(box), (QSet<QString>{"OK", "ｷｬﾝｾﾙ", "はい(&Y)", "いいえ(&N)", "中止(&A)",
                                               "再試行(&R)", "無視(&I)"}));

    QColorDialog colour;
    // Keeps to Qt's own widgets; the buttons of a platform dialog would not be found as children.
    colour.setOption(QColorDialog::DontUseNativeDialog);
    EXPECT_TRUE(ButtonTexts(colour).contains("OK"));
    EXPECT_TRUE(ButtonTexts(colour).contains("ｷｬﾝｾﾙ"));
    EXPECT_FALSE(ButtonTexts(colour).contains("Cancel"));

    QFontDialog font;
    font.setOption(QFontDialog::DontUseNativeDialog);
    EXPECT_TRUE(ButtonTexts(font).contains("ｷｬﾝｾﾙ"));
}

TEST(JapaneseTranslator, QtsOwnTextsComeFromItsJapaneseTranslation) {
    kiri::widgets::PrepareResources();
    // A false result is taken as the translation not being installed, which skips the test instead
    // of failing it.
    if (!kiri::widgets::JapaneseTranslator::Install(*QCoreApplication::instance())) {
        GTEST_SKIP() << "Qt's Japanese translation (qt6-translations-l10n) is not installed";
    }
    QColorDialog colour;
    colour.setOption(QColorDialog::DontUseNativeDialog);
    bool english = false;
    for (const QLabel* label : colour.findChildren<QLabel*>()) {
        // Matches part of the text, so a mnemonic "&" before it does not hide the English label.
        english = english || label->text().contains(u"Basic colors");
    }
    EXPECT_FALSE(english);
}

} // namespace
