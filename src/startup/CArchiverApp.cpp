/*
 * Turns the command line into an action or an archive path, can begin listing that archive ahead
 * of the window, and builds and runs the main window. The constructor loads the profile, picks one
 * of two dialog classes from it, and gives the window the profile and slot held here. Run() goes
 * through Start(), which shows the window before opening the archive, and then enters the modal
 * loop. Termination signals reach the event loop through a pipe shared by the handler and a socket
 * notifier, so the window is ended outside the handler.
 */
#include "startup/CArchiverApp.h"

#include "app/InstanceSlots.h"
#include "app/ProfileFile.h"
#include "app/SettingsStore.h"
#include "app/Version.h"
#include "contents/ContentsList.h"
#include "contents/ListingPrefetch.h"
#include "mainwnd/AcceleratorFilter.h"
#include "mainwnd/CButtonMainDlg.h"
#include "mainwnd/CMenuMainDlg.h"
#include "startup/MainWindowChoice.h"
#include "viewers/WindowEntryViewers.h"
#include "widgets/Resources.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kiri::app {

namespace {

// The self-pipe that carries a termination signal into the event loop.
int signalPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int) {
    const char byte = 1;
    // write() may be called in a signal handler, unlike most of Qt. The result can be ignored:
    // when the pipe is full, the bytes already waiting wake the notifier just as well.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

CArchiverApp::CommandLine CArchiverApp::ParseCommandLine(const QStringList& arguments) {
    CommandLine parsed;
    QStringList names;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Only the first "--" is dropped: `-- -a.lzh` gives "-a.lzh", and a second "--" becomes
        // part of the name. A lone "-" is a name too, as an option needs more than one character.
        if (!optionsEnded && argument == u"--") {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == u"--help" || argument == u"-h")) {
            // The first deciding option ends the parse, so `--help --bogus` shows the help while
            // `--bogus --help` is an error.
            parsed.action = CommandLine::Action::Help;
            return parsed;
        } else if (!optionsEnded && (argument == u"--version" || argument == u"-V")) {
            parsed.action = CommandLine::Action::Version;
            return parsed;
        } else if (!optionsEnded && argument.startsWith(u'-') && argument.size() > 1) {
            parsed.action = CommandLine::Action::Error;
            parsed.error = QStringLiteral("kiri: 不明なオプションです: %1").arg(argument);
            return parsed;
        } else {
            names << argument;
        }
    }
    // The rest of the line is one path, as it always was: "kiri my file.lzh"
    // opens "my file.lzh".
    parsed.archive = names.join(u' ');
    return parsed;
}

// Ends in a newline, as VersionText() does, because main prints both with fputs, which adds none.
QString CArchiverApp::HelpText() {
    return QStringLiteral(
        "使い方: kiri [書庫]\n"
        "LZH 書庫と ZIP 書庫の中身を一覧にして、解凍・圧縮・削除・閲覧を行います。\n"
        "書庫を指定すると、その書庫を開いて起動します。\n"
        "\n"
        "  -h, --help     この説明を表示して終了します\n"
        "  -V, --version  バージョンを表示して終了します\n"
        "  --             これより後ろはすべて書庫の名前として扱います\n"
        "\n"
        "設定は $XDG_CONFIG_HOME/kiri/KIRI.INI (既定は ~/.config/kiri/KIRI.INI) "
        "に保存されます。\n");
}

QString CArchiverApp::VersionText() {
    return QStringLiteral("kiri Ver %1\n").arg(QString::fromLatin1(Version));
}

void CArchiverApp::NameApplication() {
    QApplication::setApplicationName(QStringLiteral("kiri"));
    QApplication::setApplicationVersion(QString::fromLatin1(Version));
}

void CArchiverApp::StartListing(ArchiverLibrary& door, const QString& commandLine,
                                const QString& profilePath) {
    if (commandLine.isEmpty()) {
        return;
    }
    const QString path = contents::ContentsList::CommandLinePath(commandLine);
    const ArchiveKind kind = contents::ContentsList::KindOfPath(path);
    if (kind == ArchiveKind::Zip && !door.zipAvailable()) {
        return;
    }
    // The sort the window will most likely start with: a returning user's.
    ProfileFile profile(profilePath.isEmpty() ? DefaultProfilePath() : profilePath);
    // This runs before the constructor has made its own profile, so the settings are read here
    // separately.
    profile.Reload();
    bool kindRead = false;
    bool directionRead = false;
    // A failed toInt returns 0, which would look like a stored 0. The flag tells them apart: a
    // Sort1 of "abc" is offered as -1, and a stored "0" stays 0.
    const int sortKind =
        profile.GetString(QStringLiteral("SortNumber"), QStringLiteral("Sort1")).toInt(&kindRead);
    const int sortDirection =
        profile.GetString(QStringLiteral("SortNumber"), QStringLiteral("Sort2"))
            .toInt(&directionRead);
    contents::ListingPrefetch::Offer(std::make_unique<contents::ListingPrefetch>(
        door, path, kind, kindRead ? sortKind : -1, directionRead ? sortDirection : 0));
}

void CArchiverApp::DropListing() {
    contents::ListingPrefetch::DropOffered();
}

// `door` is kept by reference and must outlive this object.
CArchiverApp::CArchiverApp(ArchiverLibrary& door, QString commandLine, Places places)
    : door_(door), commandLine_(std::move(commandLine)) {
    // A write past the file-size limit (ulimit -f) fails with EFBIG and takes
    // the path of a full disk, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    widgets::PrepareResources();
    // Dialogs on light grey with black text; disabled controls keep their grey.
    QPalette palette = QApplication::palette();
    // The backgrounds are the same in all three groups; the text colours are set apart below, so
    // that disabled controls differ only in their text.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, QColor(192, 192, 192));
        palette.setColor(group, QPalette::Button, QColor(192, 192, 192));
    }
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, Qt::black);
        palette.setColor(group, QPalette::ButtonText, Qt::black);
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    QApplication::setPalette(palette);

    profile_ = std::make_unique<ProfileFile>(places.profilePath.isEmpty() ? DefaultProfilePath()
                                                                          : places.profilePath);
    // The slot is given the profile's path, so the profile has to be made first.
    slot_ = std::make_unique<InstanceSlot>(places.slotDirectory, profile_->path());

    // Both readings of MenuType below depend on the values loaded here.
    profile_->Reload();
    menuType_ = SettingsStore::ReadStartMenuType(*profile_);
    const MainWindowChoice choice = MainWindowChoice::FromProfile(*profile_);
    kind_ = choice.kind;
    menuTypeProblem_ = choice.problem;

    mainwnd::MainWindowContext context{door_,        *profile_,         *slot_,
                                       commandLine_, places.workParent, places.programPath};
    // The factory holds a bare pointer to the profile. `profile_` is declared before `window_`, so
    // it is destroyed after the window that uses it.
    context.viewers = [profile = profile_.get()](QWidget* mainWindow) {
        return std::make_unique<viewers::WindowEntryViewers>(mainWindow, profile);
    };
    if (kind_ == MainWindowKind::PullDownMenu) {
        window_ = std::make_unique<mainwnd::CMenuMainDlg>(context);
    } else {
        window_ = std::make_unique<mainwnd::CButtonMainDlg>(context);
    }
    // Owned by the window; gone with it.
    QApplication::instance()->installEventFilter(
        new mainwnd::AcceleratorFilter(*window_, profile_->path()));
}

// qobject_cast gives null for a window of the other class, so check mainWindowKind() before
// calling this or menuWindow().
mainwnd::CButtonMainDlg& CArchiverApp::buttonWindow() {
    return *qobject_cast<mainwnd::CButtonMainDlg*>(window_.get());
}

mainwnd::CMenuMainDlg& CArchiverApp::menuWindow() {
    return *qobject_cast<mainwnd::CMenuMainDlg*>(window_.get());
}

// Defined here because deleting through the unique_ptr members needs complete types, which the
// header only declares. The members go in reverse order: notifier, window, slot, profile.
CArchiverApp::~CArchiverApp() = default;

void CArchiverApp::EndOnTerminationSignals() {
    // A pipe from an earlier call is reused. O_NONBLOCK keeps the handler from blocking on a full
    // pipe and lets the read loop below stop at an empty one; O_CLOEXEC keeps both ends out of
    // programs started later. If no pipe can be made, the signals keep their present handling.
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    signalNotifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(signalNotifier_.get(), &QSocketNotifier::activated, [this] {
        char byte = 0;
        // Empties the pipe, so several signals end the window once; a byte left behind would
        // activate the notifier again.
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        window_->done(1);
        // Leaves a file dialog's loop as well as the window's.
        QCoreApplication::exit(0);
    });
    // The handlers are installed last: before the pipe exists, they would write to descriptor -1
    // and the signal would be lost.
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Lets many interrupted system calls resume instead of failing with EINTR in code that does
    // not expect it.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

void CArchiverApp::Start() {
    window_->initialise(false);
    // Shown before the archive is listed: the window manager maps and frames
    // the window while the listing ends, and the first paint has its rows.
    if (window_->startsMinimised()) {
        window_->showMinimized();
    } else {
        window_->show();
    }
    if (!menuTypeProblem_.isEmpty()) {
        window_->showWarning(menuTypeProblem_, QStringLiteral("ｷﾘｺ"));
    }
    window_->openCommandLineArchive();
}

int CArchiverApp::Run() {
    Start();
    // A termination signal during start-up has ended the window already.
    if (window_->hasEnded()) {
        return 1;
    }
    return window_->exec();
}

} // namespace kiri::app
