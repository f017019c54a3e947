/*
 * Supplies the Japanese texts of Qt's standard buttons. Install() puts this translator above Qt's
 * own catalogue, and translate() answers just the sources listed in ButtonSources. The texts come
 * from MessageBox::ButtonText(), so Qt's dialogs and the message boxes can't drift apart.
 */
#include "widgets/JapaneseTranslator.h"

#include "widgets/MessageBox.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <cstring>

namespace kiri::widgets {

namespace {

// The source texts of Qt's standard buttons (context "QPlatformTheme").
struct ButtonSource {
    const char* text;
    QMessageBox::StandardButton button;
};
// The access-key marks are part of the source text: "&Yes" matches, "Yes" doesn't.
constexpr ButtonSource ButtonSources[] = {
    {"OK", QMessageBox::Ok},         {"Cancel", QMessageBox::Cancel}, {"&Yes", QMessageBox::Yes},
    {"&No", QMessageBox::No},        {"Abort", QMessageBox::Abort},   {"Retry", QMessageBox::Retry},
    {"Ignore", QMessageBox::Ignore}, {"Help", QMessageBox::Help},     {"Close", QMessageBox::Close},
};

} // namespace

QString JapaneseTranslator::translate(const char* context, const char* sourceText,
                                      const char* disambiguation, int n) const {
    (void)disambiguation;
    (void)n;
    // A null string means "no translation here", and Qt then asks the translator installed before
    // this one, so other contexts still reach Qt's catalogue.
    if (!context || !sourceText || std::strcmp(context, "QPlatformTheme") != 0) {
        return {};
    }
    for (const ButtonSource& source : ButtonSources) {
        if (std::strcmp(sourceText, source.text) == 0) {
            return MessageBox::ButtonText(source.button);
        }
    }
    return {};
}

bool JapaneseTranslator::Install(QCoreApplication& application) {
    static bool installed = false;
    static bool qtFound = false;
    // A repeated call installs nothing and gives the first call's answer again.
    if (installed) {
        return qtFound;
    }
    installed = true;
    // Installed later is asked first: Qt's translation below, our buttons above.
    auto* qt = new QTranslator(&application);
    qtFound = qt->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (qtFound) {
        QCoreApplication::installTranslator(qt);
    } else {
        delete qt;
    }
    QCoreApplication::installTranslator(new JapaneseTranslator(&application));
    return qtFound;
}

} // namespace kiri::widgets
