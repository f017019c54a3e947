/*
 * Prepares what the windows share in the process: registers the embedded resources, maps the old
 * face names to Japanese fonts and installs the Japanese translator.
 */
#include "widgets/Resources.h"

#include "widgets/JapaneseTranslator.h"

#include <QCoreApplication>
#include <QFont>
#include <QStringList>
#include <QtCore/qresource.h>

// The resources live in a static library, so they are registered by hand.
static void initKiriResources() {
    // The macro declares an external function, so it has to be used outside any namespace.
    Q_INIT_RESOURCE(kiri);
}

namespace kiri::widgets {

void PrepareResources() {
    static const bool prepared = [] {
        initKiriResources();
        const QStringList faces = {QStringLiteral("IPAGothic"), QStringLiteral("VL Gothic"),
                                   QStringLiteral("Noto Sans Mono CJK JP")};
        for (const char* name : {"Terminal", "FixedSys", "System", "system"}) {
            QFont::insertSubstitutions(QString::fromLatin1(name), faces);
        }
        // The lambda runs once per process, so the application object has to exist by the first
        // call for the translator to be installed.
        if (auto* application = QCoreApplication::instance()) {
            JapaneseTranslator::Install(*application);
        }
        return true;
    }();
    (void)prepared;
}

} // namespace kiri::widgets
