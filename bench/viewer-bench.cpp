// The text viewer, each figure beside its peer measured in the same process:
//   - view: in the button-panel window on a large archive (its list already
//     read), from a press of the view button with one entry marked to the
//     viewer shown and painted with the member's text, against the viewer
//     opened on the same, already extracted file as the window opens it
//     (the same settings file, size and caption);
//   - big text (--text FILE): the viewer opened on FILE (read, decoded,
//     shown and painted, caption set) against Qt's text widget alone taking
//     the same decoded text, shown and painted; then a search for the text
//     the file ends with from its beginning, the first one (which takes the
//     text from the document) and the next one, against a plain
//     QStringView::indexOf over the decoded text; and the decoding alone,
//     which the viewer's open includes and the widget's does not.
// With --open-only the viewer is only opened on FILE, for its peak memory.
// Each timing ends when the text's viewport has handled its first paint.
// The settings are a returning user's, in a temporary XDG_CONFIG_HOME, with
// no desktop associations, so that text goes to the built-in viewer.
// Usage: viewer-bench ARCHIVE | viewer-bench --text FILE MARKER [--open-only]
// Prints one "PHASE SECONDS" line per phase; no pass/fail.

#include "app/ArchiverLibraryImpl.h"
#include "app/ProfileFile.h"
#include "app/SettingsStore.h"
#include "app/WorkDirectory.h"
#include "contents/ContentsList.h"
#include "contents/ContentsListView.h"
#include "mainwnd/CButtonMainDlg.h"
#include "startup/CArchiverApp.h"
#include "viewers/CViewerDlg.h"
#include "viewers/ViewerText.h"
#include "viewers/WindowEntryViewers.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace kiri;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// Calls `done` once the viewport of a plain text widget has handled a paint
// event, from the event loop that delivered it; one shot per Arm.
class PaintWatch : public QObject {
public:
    PaintWatch() { QCoreApplication::instance()->installEventFilter(this); }
    void Arm(std::function<void(QPlainTextEdit&)> done) { done_ = std::move(done); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!done_ || event->type() != QEvent::Paint) {
            return false;
        }
        auto* edit = qobject_cast<QPlainTextEdit*>(watched->parent());
        if (edit == nullptr || edit->viewport() != watched) {
            return false;
        }
        // The paint is handled after this returns; the timer fires after it.
        QTimer::singleShot(0, edit, [edit, done = std::move(done_)] { done(*edit); });
        done_ = nullptr;
        return false;
    }

private:
    std::function<void(QPlainTextEdit&)> done_;
};

// The viewer's dialog around `edit`, or nullptr.
viewers::CViewerDlg* viewerOf(QPlainTextEdit& edit) {
    return qobject_cast<viewers::CViewerDlg*>(edit.window());
}

// Opens the viewer modally on `path` through `open`, and returns the seconds
// to its text painted; negative when it never painted. `shown` runs in the
// shown viewer before it closes.
double timeViewerOpen(PaintWatch& watch, const std::function<void()>& open,
                      const std::function<void(viewers::CViewerDlg&)>& shown = {}) {
    const Clock::time_point start = Clock::now();
    double seconds = -1;
    watch.Arm([&](QPlainTextEdit& edit) {
        seconds = secondsSince(start);
        viewers::CViewerDlg* dialog = viewerOf(edit);
        if (dialog == nullptr) {
            return;
        }
        if (shown) {
            shown(*dialog);
        }
        dialog->reject();
    });
    open();
    watch.Arm({});
    return seconds;
}

// A returning user's KIRI.INI: what the first run writes.
bool writeSettings(const QString& profilePath) {
    app::ProfileFile profile(profilePath);
    profile.Reload();
    app::Settings settings;
    app::SettingsStore store(profile);
    return store.WriteDefaultSettings(settings, {}).ok;
}

int rowOf(mainwnd::CButtonMainDlg& window, const QString& path) {
    const auto& model = window.contents().model();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.entryAt(row).Path() == path) {
            return row;
        }
    }
    return -1;
}

// What the view command showed: its caption and the viewer's size.
struct ShownViewer {
    QString caption;
    QSize size;
};

// Marks `member`, presses the view button and returns the seconds to the
// viewer's text painted; negative when the viewer did not show it.
double timeViewCommand(mainwnd::CButtonMainDlg& window, PaintWatch& watch, const QString& member,
                       ShownViewer& shown) {
    auto* view = window.findChild<QPushButton*>(QStringLiteral("IDC_VIEW"));
    const int row = rowOf(window, member);
    if (view == nullptr || row < 0) {
        return -1;
    }
    auto& contents = window.contents();
    contents.selection().clearSelection();
    contents.selection().select(contents.model().index(row), QItemSelectionModel::Select);
    if (!view->isEnabled()) {
        return -1;
    }
    // A user's mark is painted long before the press.
    QCoreApplication::processEvents();
    const Clock::time_point start = Clock::now();
    double seconds = -1;
    watch.Arm([&](QPlainTextEdit& edit) {
        viewers::CViewerDlg* dialog = viewerOf(edit);
        if (dialog == nullptr) {
            return;
        }
        seconds = secondsSince(start);
        if (edit.toPlainText().isEmpty()) {
            seconds = -1;
        }
        shown.caption = dialog->windowTitle();
        shown.size = dialog->size();
        dialog->reject();
    });
    view->click();
    watch.Arm({});
    return seconds;
}

int benchWindow(const QString& archive, const QString& tempPath) {
    app::ArchiverLibraryImpl door;
    app::CArchiverApp::Places places;
    places.slotDirectory = tempPath + QStringLiteral("/slots");
    places.workParent = tempPath;
    app::CArchiverApp kiriApp(door, archive, places);
    mainwnd::CButtonMainDlg& window = kiriApp.buttonWindow();
    kiriApp.Start();
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (window.contents().model().rowCount() == 0) {
        if (Clock::now() > deadline) {
            std::fputs("viewer-bench: the archive's list never filled\n", stderr);
            return 1;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    std::printf("rows %d\n", window.contents().model().rowCount());
    // The peer opens the viewer as the window's viewers do, on the same settings.
    app::ProfileFile profile(app::DefaultProfilePath());
    profile.Reload();
    viewers::WindowEntryViewers peerViewers(&window, &profile);
    PaintWatch watch;
    // The first view after the list; then pairs of a view and the peer on
    // further members, each figure the median of its pairs: this machine's
    // noise is as large as the difference measured.
    std::vector<double> views;
    std::vector<double> peers;
    for (int i = 0; i <= 20; ++i) {
        const QString member = QStringLiteral("d%1/f%2.txt").arg(50 + i).arg(500 + i);
        ShownViewer shown;
        const double seconds = timeViewCommand(window, watch, member, shown);
        const QString copy =
            window.workDirectory() == nullptr
                ? QString()
                : QString::fromStdString(
                      (window.workDirectory()->FilesystemPath() / member.toStdString()).string());
        if (seconds < 0 || !shown.caption.endsWith(QStringLiteral("ﾊﾞｲﾄ")) ||
            !QFile::exists(copy)) {
            std::fprintf(stderr, "viewer-bench: viewing %s did not show its text\n",
                         qPrintable(member));
            return 1;
        }
        viewers::TextViewerOptions options;
        options.Width = shown.size.width();
        options.Height = shown.size.height();
        options.ArchivePath = window.contents().ArchivePath();
        const double peerSeconds =
            timeViewerOpen(watch, [&] { peerViewers.OpenTextViewer(copy, options); });
        if (peerSeconds < 0) {
            std::fputs("viewer-bench: the viewer never painted the extracted copy\n", stderr);
            return 1;
        }
        if (i == 0) {
            std::printf("view-first %.4f\n", seconds);
            continue;
        }
        views.push_back(seconds);
        peers.push_back(peerSeconds);
    }
    std::vector<double> ratios;
    for (std::size_t i = 0; i < views.size(); ++i) {
        ratios.push_back(views[i] / peers[i]);
    }
    std::printf("view %.4f\n", median(views));
    std::printf("view-peer %.4f\n", median(peers));
    std::printf("view-ratio %.3f\n", median(ratios));
    window.done(1);
    return 0;
}

// Qt's text widget alone on `text`, at the viewer's size: seconds to painted.
double timePlainTextWidget(PaintWatch& watch, const QString& text, QSize size) {
    QEventLoop loop;
    const Clock::time_point start = Clock::now();
    double seconds = -1;
    watch.Arm([&](QPlainTextEdit&) {
        seconds = secondsSince(start);
        loop.quit();
    });
    {
        QPlainTextEdit edit;
        edit.setPlainText(text);
        edit.moveCursor(QTextCursor::Start);
        edit.resize(size);
        edit.show();
        QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    watch.Arm({});
    return seconds;
}

int benchText(const QString& path, const QString& marker, bool openOnly) {
    PaintWatch watch;
    if (openOnly) {
        return timeViewerOpen(watch, [&] { viewers::CViewerDlg::Open(nullptr, path, {}); }) < 0 ? 1
                                                                                                : 0;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "viewer-bench: cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const Clock::time_point decodeStart = Clock::now();
    const viewers::DecodedText decoded = viewers::ViewerText::Decode(bytes);
    const double decodeSeconds = secondsSince(decodeStart);
    if (decoded.encoding != viewers::TextEncoding::Cp932 || !decoded.text.endsWith(marker)) {
        std::fputs("viewer-bench: the text is not code page 932 ending with the marker\n", stderr);
        return 1;
    }

    QSize size;
    double first = -1;
    double next = -1;
    bool found = false;
    const auto openViewer = [&] { viewers::CViewerDlg::Open(nullptr, path, {}); };
    const double open = timeViewerOpen(watch, openViewer, [&](viewers::CViewerDlg& dialog) {
        size = dialog.findChild<QPlainTextEdit*>()->size();
        auto* edit = dialog.findChild<QPlainTextEdit*>();
        Clock::time_point start = Clock::now();
        found = dialog.SearchText(marker, true);
        first = secondsSince(start);
        edit->moveCursor(QTextCursor::Start);
        start = Clock::now();
        found = found && dialog.SearchText(marker, true);
        next = secondsSince(start);
        found = found && edit->textCursor().selectedText() == marker;
    });
    if (open < 0 || !found) {
        std::fputs("viewer-bench: the viewer did not show the text or find its end\n", stderr);
        return 1;
    }
    const double widget = timePlainTextWidget(watch, decoded.text, size);
    if (widget < 0) {
        std::fputs("viewer-bench: the text widget never painted\n", stderr);
        return 1;
    }
    const Clock::time_point start = Clock::now();
    const qsizetype at = QStringView(decoded.text).indexOf(marker, 1);
    const double indexOf = secondsSince(start);
    if (at != decoded.text.size() - marker.size()) {
        std::fputs("viewer-bench: indexOf did not find the marker at the end\n", stderr);
        return 1;
    }
    std::printf("chars %lld\n", static_cast<long long>(decoded.text.size()));
    std::printf("open %.4f\n", open);
    std::printf("open-peer %.4f\n", widget);
    std::printf("decode %.4f\n", decodeSeconds);
    std::printf("find-first %.6f\n", first);
    std::printf("find-next %.6f\n", next);
    std::printf("find-peer %.6f\n", indexOf);
    return 0;
}

int usage() {
    std::fputs("usage: viewer-bench ARCHIVE | viewer-bench --text FILE MARKER [--open-only]\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QString archive;
    QString text;
    QString marker;
    bool openOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--text" && i + 2 < argc) {
            text = QString::fromLocal8Bit(argv[++i]);
            marker = QString::fromUtf8(argv[++i]);
        } else if (argument == "--open-only") {
            openOnly = true;
        } else if (archive.isEmpty() && argument.rfind("--", 0) != 0) {
            archive = QString::fromLocal8Bit(argv[i]);
        } else {
            return usage();
        }
    }
    if (archive.isEmpty() == text.isEmpty()) {
        return usage();
    }

    QTemporaryDir temp;
    if (!temp.isValid()) {
        std::fputs("viewer-bench: no temporary directory\n", stderr);
        return 1;
    }
    // No desktop associations and a returning user's settings.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS"}) {
        qputenv(name, (temp.path() + u'/' + QString::fromLatin1(name)).toLocal8Bit());
    }
    qputenv("XDG_DATA_DIRS", (temp.path() + QStringLiteral("/XDG_DATA_DIRS")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (!writeSettings(app::DefaultProfilePath())) {
        std::fputs("viewer-bench: the settings could not be written\n", stderr);
        return 1;
    }

    QApplication application(argc, argv);
    app::CArchiverApp::NameApplication();
    const int result =
        text.isEmpty() ? benchWindow(archive, temp.path()) : benchText(text, marker, openOnly);
    std::fflush(stdout);
    return result;
}
