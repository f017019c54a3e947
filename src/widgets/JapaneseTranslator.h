#pragma once

#include <QTranslator>

class QCoreApplication;

namespace kiri::widgets {

// Qt's own dialogs in Japanese: Qt's Japanese translation where it is
// installed, and above it the standard buttons' texts of a Japanese desktop
// ("OK", "ｷｬﾝｾﾙ", "はい(&Y)", …), so that the colour, font and print
// dialogs and every button box show the same buttons as the program's
// message boxes.
class JapaneseTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;

    // Loads Qt's translation and installs both translators on `application`
    // once; they live as long as it. Returns whether Qt's own translation was
    // found (the button texts are installed either way).
    static bool Install(QCoreApplication& application);

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }
};

} // namespace kiri::widgets
