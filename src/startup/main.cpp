#include "app/ArchiverLibraryImpl.h"
#include "startup/CArchiverApp.h"

#include <QApplication>
#include <clocale>
#include <cstdio>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    using kiri::app::CArchiverApp;
    const auto parsed = CArchiverApp::ParseCommandLine(arguments);
    switch (parsed.action) {
    case CArchiverApp::CommandLine::Action::Help:
        std::fputs(CArchiverApp::HelpText().toLocal8Bit().constData(), stdout);
        return 0;
    case CArchiverApp::CommandLine::Action::Version:
        std::fputs(CArchiverApp::VersionText().toLocal8Bit().constData(), stdout);
        return 0;
    case CArchiverApp::CommandLine::Action::Error:
        std::fprintf(stderr, "%s\n%s", parsed.error.toLocal8Bit().constData(),
                     "詳しくは kiri --help を見てください。\n");
        return 2;
    case CArchiverApp::CommandLine::Action::Run:
        break;
    }

    // The archive's listing runs while Qt and the window are set up: from
    // before the application object, which it does not need. The locale the
    // application object sets is set first, so that it never changes under
    // the listing's threads (setting it again to the same does not).
    std::setlocale(LC_ALL, "");
    kiri::app::ArchiverLibraryImpl door;
    CArchiverApp::StartListing(door, parsed.archive);
    struct ListingDropper {
        ~ListingDropper() { CArchiverApp::DropListing(); }
    } listingDropper;
    QApplication application(argc, argv);
    CArchiverApp::NameApplication();
    CArchiverApp::Places places;
    places.programPath = QApplication::applicationFilePath();
    CArchiverApp app(door, parsed.archive, places);
    app.EndOnTerminationSignals();
    app.Run();
    return 0;
}
