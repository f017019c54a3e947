// The button-panel main window on a large archive, in one process:
//   - open: from the start of main() to the contents list of the archive
//     named on the command line filled, sorted and painted once, through the
//     start-up path `kiri ARCHIVE` takes (CArchiverApp over the real door);
//     with --started-ns, also from the moment the caller started the process;
//   - re-sort: the sort command (the IDC_SORT button, the sort dialog
//     answered with a kind and direction), from OK in the dialog to the list
//     repainted in the new order, once for each sort kind;
//   - the CPU seconds of the process up to the painted list, which a busy
//     machine disturbs less than the wall-clock figures.
// The settings are a returning user's, in a temporary XDG_CONFIG_HOME: the
// first run's defaults with the list sorted by name.
// Usage: window-bench [--started-ns NS] [--open-only] ARCHIVE
//        window-bench --write-settings   (only writes those settings to
//        $XDG_CONFIG_HOME/kiri/KIRI.INI, for a run of the program itself)
// Prints one "PHASE SECONDS" line per phase; no pass/fail.

#include "app/ArchiverLibraryImpl.h"
#include "app/ProfileFile.h"
#include "app/SettingsStore.h"
#include "contents/ContentsList.h"
#include "contents/ContentsListView.h"
#include "contents/EntrySorter.h"
#include "mainwnd/CButtonMainDlg.h"
#include "startup/CArchiverApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

using namespace kiri;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Nanoseconds of the realtime clock, comparable with `date +%s%N`.
long long realtimeNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// CPU seconds of the whole process so far, every thread included.
double processCpuSeconds() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

// Counts the paint events the list's viewport receives while it shows rows.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(contents::ContentsListView& list) : list_(list) {
        list_.viewport()->installEventFilter(this);
    }
    int paintsWithRows() const { return paints_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == list_.viewport() && event->type() == QEvent::Paint &&
            list_.model() != nullptr && list_.model()->rowCount() > 0) {
            ++paints_;
        }
        return false;
    }

private:
    contents::ContentsListView& list_;
    int paints_ = 0;
};

// Runs events until the list has painted once more than `before`. A paint
// event is handled to its end before processEvents returns.
bool waitForPaint(const PaintCounter& counter, int before) {
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (counter.paintsWithRows() <= before) {
        if (Clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// A returning user's KIRI.INI: what the first run writes, then the list
// sorted by name ascending.
bool writeSettings(const QString& profilePath) {
    app::ProfileFile profile(profilePath);
    profile.Reload();
    app::Settings settings;
    app::SettingsStore store(profile);
    if (!store.WriteDefaultSettings(settings, {}).ok) {
        return false;
    }
    return app::WriteProfileString(profilePath, QStringLiteral("SortNumber"),
                                   QStringLiteral("Sort1"), QStringLiteral("0"))
               .ok &&
           app::WriteProfileString(profilePath, QStringLiteral("SortNumber"),
                                   QStringLiteral("Sort2"), QStringLiteral("0"))
               .ok;
}

struct SortChoice {
    const char* phase;
    const char* option;    // IDC_OPTION3Dn of the kind
    const char* direction; // IDC_CHECK3D1 ascending, IDC_CHECK3D2 descending
    int kind;
    int sortDirection;
};

// Clicks the sort button, answers the dialog with `choice` and returns the
// seconds from OK to the list repainted; negative when it did not repaint.
double timeSortCommand(mainwnd::CButtonMainDlg& window, const PaintCounter& counter,
                       const SortChoice& choice) {
    auto* sortButton = window.findChild<QPushButton*>(QStringLiteral("IDC_SORT"));
    if (sortButton == nullptr || !sortButton->isEnabled()) {
        return -1;
    }
    Clock::time_point okPressed;
    int paintsBefore = 0;
    // The dialog runs its own loop; the answer comes from inside it.
    auto* poll = new QTimer;
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal->objectName() != u"CSortDlg") {
            return;
        }
        poll->stop();
        poll->deleteLater();
        auto* option = modal->findChild<QAbstractButton*>(QString::fromLatin1(choice.option));
        auto* direction = modal->findChild<QAbstractButton*>(QString::fromLatin1(choice.direction));
        auto* ok = modal->findChild<QAbstractButton*>(QStringLiteral("IDC_COMMAND3D1"));
        if (option == nullptr || direction == nullptr || ok == nullptr) {
            modal->close();
            return;
        }
        option->click();
        if (!direction->isChecked()) {
            direction->click();
        }
        paintsBefore = counter.paintsWithRows();
        okPressed = Clock::now();
        ok->click();
    });
    poll->start();
    sortButton->click();
    if (okPressed == Clock::time_point{} || window.settings().Sort1 != choice.kind ||
        window.settings().Sort2 != choice.sortDirection) {
        return -1;
    }
    if (!waitForPaint(counter, paintsBefore)) {
        return -1;
    }
    return secondsSince(okPressed);
}

// Whether the shown lines are in the order of the window's sort setting.
bool shownInSettingOrder(mainwnd::CButtonMainDlg& window) {
    const auto& entries = window.contents().model().entries();
    const int kind = window.settings().Sort1;
    const bool descending = window.settings().Sort2 != contents::Ascending;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const int c = contents::CompareEntries(*entries[i - 1], *entries[i], kind);
        if (descending ? c < 0 : c > 0) {
            return false;
        }
    }
    return true;
}

int usage() {
    std::fputs("usage: window-bench [--started-ns NS] [--open-only] ARCHIVE\n"
               "       window-bench --write-settings\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const Clock::time_point mainStarted = Clock::now();
    const long long mainStartedRealtime = realtimeNanoseconds();

    if (argc == 2 && std::string(argv[1]) == "--write-settings") {
        if (!writeSettings(app::DefaultProfilePath())) {
            std::fputs("window-bench: the settings could not be written\n", stderr);
            return 1;
        }
        return 0;
    }
    long long startedNs = 0;
    bool openOnly = false;
    QStringList arguments{QString::fromLocal8Bit(argv[0])};
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--started-ns" && i + 1 < argc) {
            startedNs = std::atoll(argv[++i]);
        } else if (argument == "--open-only") {
            openOnly = true;
        } else {
            arguments << QString::fromLocal8Bit(argv[i]);
        }
    }
    const auto parsed = app::CArchiverApp::ParseCommandLine(arguments);
    if (parsed.action != app::CArchiverApp::CommandLine::Action::Run || parsed.archive.isEmpty()) {
        return usage();
    }

    QTemporaryDir temp;
    if (!temp.isValid()) {
        std::fputs("window-bench: no temporary directory\n", stderr);
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", (temp.path() + QStringLiteral("/config")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (!writeSettings(app::DefaultProfilePath())) {
        std::fputs("window-bench: the settings could not be written\n", stderr);
        return 1;
    }

    // The start-up of `kiri ARCHIVE`, as main() runs it.
    QApplication application(argc, argv);
    app::CArchiverApp::NameApplication();
    app::ArchiverLibraryImpl door;
    app::CArchiverApp::StartListing(door, parsed.archive);
    struct ListingDropper {
        ~ListingDropper() { app::CArchiverApp::DropListing(); }
    } listingDropper;
    app::CArchiverApp::Places places;
    places.slotDirectory = temp.path() + QStringLiteral("/slots");
    places.workParent = temp.path();
    app::CArchiverApp kiriApp(door, parsed.archive, places);
    mainwnd::CButtonMainDlg& window = kiriApp.buttonWindow();
    PaintCounter counter(*window.list());
    kiriApp.Start();
    if (!waitForPaint(counter, 0)) {
        std::fputs("window-bench: the list never painted with the archive's lines\n", stderr);
        return 1;
    }
    const double openSeconds = secondsSince(mainStarted);
    const long long paintedRealtime = realtimeNanoseconds();
    const double openCpuSeconds = processCpuSeconds();
    const int rows = window.list()->model()->rowCount();
    if (window.settings().Sort1 != contents::SortByName || !shownInSettingOrder(window)) {
        std::fputs("window-bench: the first list is not sorted by name\n", stderr);
        return 1;
    }
    std::printf("rows %d\n", rows);
    std::printf("open %.4f\n", openSeconds);
    std::printf("open-cpu %.4f\n", openCpuSeconds);
    if (startedNs > 0) {
        std::printf("process %.4f\n", double(paintedRealtime - startedNs) / 1e9);
        std::printf("before-main %.4f\n", double(mainStartedRealtime - startedNs) / 1e9);
    }
    std::fflush(stdout);
    if (openOnly) {
        window.done(1);
        return 0;
    }

    // Each choice differs from the one before, so each one re-sorts.
    const SortChoice choices[] = {
        {"resort-extension", "IDC_OPTION3D2", "IDC_CHECK3D1", contents::SortByExtension,
         contents::Ascending},
        {"resort-date-desc", "IDC_OPTION3D3", "IDC_CHECK3D2", contents::SortByDate,
         contents::Descending},
        {"resort-directory", "IDC_OPTION3D4", "IDC_CHECK3D1", contents::SortByDirectory,
         contents::Ascending},
        {"resort-name-desc", "IDC_OPTION3D1", "IDC_CHECK3D2", contents::SortByName,
         contents::Descending},
    };
    for (const SortChoice& choice : choices) {
        const double seconds = timeSortCommand(window, counter, choice);
        if (seconds < 0 || !shownInSettingOrder(window)) {
            std::fprintf(stderr, "window-bench: %s did not re-sort the list\n", choice.phase);
            return 1;
        }
        std::printf("%s %.4f\n", choice.phase, seconds);
        std::fflush(stdout);
    }
    window.done(1);
    return 0;
}
