/*
 * Runs the behaviour both main window kinds share, from loading settings to saving them again at
 * the end. A window first creates the list controls, then calls initialise(), which fills
 * settings_ and builds the work directory, the contents list and the operations in the order they
 * depend on one another. Menu commands, keys and mouse events are then passed to those objects,
 * and the contents list reports back through the ContentsWindow overrides near the end. Closing by
 * Esc, the title bar or a command goes through closeSequence() to done() and shutdown(), where
 * shutDown_ keeps the final work from running twice.
 */
#include "mainwnd/MainWindowBase.h"

#include "app/CAboutDlg.h"
#include "app/InstanceSlots.h"
#include "app/LibraryReason.h"
#include "app/SettingsStore.h"
#include "app/WorkDirectory.h"
#include "contents/ArchiveEntry.h"
#include "contents/CSortDlg.h"
#include "contents/ContentsList.h"
#include "contents/ContentsListView.h"
#include "contents/DirectoryBoxDelegate.h"
#include "dialogs/CAssociateDlg.h"
#include "dialogs/COpenFileDlg.h"
#include "dialogs/CSetupDlg.h"
#include "dialogs/HelpWindow.h"
#include "operations/ArchiveOperations.h"
#include "operations/ContentsOperationWindow.h"
#include "operations/MessageBoxPrompts.h"
#include "operations/UnsavedArchiveRescue.h"
#include "viewers/DetachedProgramStarter.h"
#include "viewers/DragAndDrop.h"
#include "viewers/EntryViewers.h"
#include "viewers/ViewRunOperation.h"
#include "widgets/ContentsDelegate.h"
#include "widgets/DialogUnits.h"
#include "widgets/MessageBox.h"
#include "widgets/Resources.h"
#include "widgets/StoredFontSize.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWindow>
#include <cstdio>

namespace kiri::mainwnd {

namespace {

// Heads the window until a caption for an archive is built, and also the icon and settings
// messages.
const QString ProgramTitle = QStringLiteral("ｷﾘｺ");

// Packs red into the lowest byte, then green, then blue, and drops alpha. Red 0x33, green 0x99 and
// blue 0xFF give 0xFF9933.
quint32 toSettingColour(const QColor& colour) {
    return quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16);
}

app::SettingsEnvironment environmentFor(const QString& programPath) {
    app::SettingsEnvironment environment;
    // With no screen attached, screenHeight keeps the default of SettingsEnvironment.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        environment.screenHeight = screen->geometry().height();
    }
    environment.highlightColor =
        toSettingColour(QApplication::palette().color(QPalette::Active, QPalette::Highlight));
    environment.programPath = programPath;
    return environment;
}

// The list's look from the keys of one window kind.
struct ListLook {
    QString fontName;
    qint16 fontSize;
    quint32 text;
    quint32 background;
    quint32 selection;
};

// The pull-down menu window reads the keys ending in 2; any other kind falls through to those
// ending in 1.
ListLook lookOf(const app::Settings& settings, app::MainWindowKind kind) {
    if (kind == app::MainWindowKind::PullDownMenu) {
        return {settings.FontName2, settings.FontSize2, settings.FontColor2, settings.BackColor2,
                settings.SelColor2};
    }
    return {settings.FontName1, settings.FontSize1, settings.FontColor1, settings.BackColor1,
            settings.SelColor1};
}

} // namespace

// Builds an empty frame: no controls and no settings are loaded here. If the window is destroyed
// before initialise() has run, shutdown() returns at once, so default settings are not written
// over stored ones.
MainWindowBase::MainWindowBase(MainWindowContext context, app::MainWindowKind kind, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      context_(std::move(context)), kind_(kind) {
    widgets::PrepareResources();
    setWindowTitle(ProgramTitle);
    setFont(widgets::dialogFont());
    setSizeGripEnabled(false);
    // Measured after setFont(), because the base units are taken from the font now in force.
    const auto units = widgets::DialogUnits::of(font());
    bx_ = units.bx;
    by_ = units.by;
}

// Covers a window destroyed without done(). It passes false so that a failed save opens no message
// box from a half-destroyed window; after a normal close shutDown_ is already set and this does
// nothing.
MainWindowBase::~MainWindowBase() {
    shutdown(false);
}

// Must run before initialise(): list_, directoryBox_ and both delegates are used there, in
// applyListLook() and in changeEvent() without a null check. The two controls are children of the
// window, which deletes them.
void MainWindowBase::createListControls() {
    list_ = new contents::ContentsListView(this);
    list_->setObjectName(QStringLiteral("ContentsList"));
    list_->setProperty("controlId", 112);
    delegate_ = new widgets::ContentsDelegate(list_);
    list_->setItemDelegate(delegate_);

    directoryBox_ = new QComboBox(this);
    directoryBox_->setObjectName(QStringLiteral("DirectoryBox"));
    directoryBox_->setProperty("controlId", 120);
    directoryBox_->setEditable(false);
    directoryDelegate_ = new contents::DirectoryBoxDelegate(directoryBox_, directoryBox_);
    directoryBox_->setItemDelegate(directoryDelegate_);
    directoryBox_->hide();
    // The activated signal comes from a user's choice, not from setCurrentIndex(), so filling or
    // selecting in code does not list a directory again.
    connect(directoryBox_, &QComboBox::activated, this, &MainWindowBase::onDirectoryChosen);
}

void MainWindowBase::createWindowKeys() {
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &MainWindowBase::helpContentsCommand);
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] {
        // With no focused child the menu opens at the window's own top left corner.
        QWidget* focus = focusWidget() ? focusWidget() : this;
        openWindowMenu(focus->mapToGlobal(QPoint(0, 0)));
    });
}

// A second call returns at once. The steps depend on their order: settings decide look and
// placement, the work directory's path goes to the contents list, and the list is needed by the
// operations, the viewers and drag and drop.
void MainWindowBase::initialise(bool openCommandLine) {
    if (initialised_) {
        return;
    }
    // From here on shutdown() does its work, so an end at any later point still saves the settings
    // and removes whatever work directory exists.
    initialised_ = true;
    const QPixmap icon(QStringLiteral(":/icon2.xpm"));
    setWindowIcon(QIcon(icon));

    app::SettingsStore store(context_.profile);
    context_.profile.Reload();
    // Choosing the source can involve a write to the settings file. A failure is told in a box and
    // the start-up goes on.
    reportSettingsWrite(
        store.ChooseSettingsSource(kind_, settings_, environmentFor(context_.programPath)));
    // Comes before applyListLook(), which reads the colours from settings_.
    app::SettingsStore::ApplyColourDefaults(kind_, settings_, environmentFor(context_.programPath));
    // The kind that runs is the kind saved: a missing or unknown MenuType
    // does not become another window at the next start.
    settings_.MenuType = kind_ == app::MainWindowKind::PullDownMenu ? 0 : 1;
    applyListLook();
    setTopChecked(options_.KeepOnTopWhenMinimised());

    place();
    if (icon.isNull() && kind_ == app::MainWindowKind::PullDownMenu) {
        showError(QStringLiteral("アイコンをロードできません"), ProgramTitle, false);
    }
    // The instance number goes into the work directory, and the directory must exist as an object
    // before the next step asks it for its path.
    workDirectory_ =
        std::make_unique<app::WorkDirectory>(context_.slot.InstanceNumber(), context_.workParent);
    contents_ = std::make_unique<contents::ContentsList>(context_.door, settings_, *this,
                                                         workDirectory_->FilesystemPath());
    // The model goes first: setModel() gives the view a new selection model of its own, which
    // would replace the shared one if the order were turned round.
    list_->setModel(&contents_->model());
    list_->setSelectionModel(&contents_->selection());
    layoutControls();

    // The context may supply its own prompts; otherwise questions are asked in message boxes over
    // this window.
    prompts_ = context_.prompts
                   ? context_.prompts(this, context_.profile.path())
                   : std::make_unique<operations::MessageBoxPrompts>(this, context_.profile.path());
    // The two callbacks let a running operation disable the open and end commands and stop Esc
    // from closing the window, without knowing the window class.
    operationWindow_ = std::make_unique<operations::ContentsOperationWindow>(
        *contents_, *this, [this](bool on) { setOpenAndEndEnabled(on); },
        [this](bool on) { setEscapeCloses(on); });
    operations_ = std::make_unique<operations::ArchiveOperations>(
        context_.door, settings_, *operationWindow_, *prompts_, kind_);
    // Without a viewer factory viewRun_ stays null, and viewEntry() and runEntry() then do
    // nothing. A starter from the context is looked at only when viewers are there too.
    if (context_.viewers) {
        viewers_ = context_.viewers(this);
        starter_ = context_.starter ? context_.starter()
                                    : std::make_unique<viewers::DetachedProgramStarter>();
        viewRun_ = std::make_unique<viewers::ViewRunOperation>(
            context_.door, settings_, *operationWindow_, *prompts_, operations_->Viewed(),
            *viewers_, *starter_);
    }
    // Mouse events over the entries arrive at the viewport, not at this window, so eventFilter()
    // has to watch them there.
    list_->viewport()->installEventFilter(this);
    dragAndDrop_ = viewers::DragAndDrop::Install(*list_, {this,
                                                          {kind_},
                                                          context_.door,
                                                          settings_,
                                                          *contents_,
                                                          *this,
                                                          *operations_,
                                                          *operationWindow_,
                                                          *prompts_});

    // Returns early because openCommandLineArchive() sets the title and the focus itself, after
    // the listing.
    if (openCommandLine) {
        openCommandLineArchive();
        return;
    }
    refreshTitle();
    list_->setFocus();
}

// Needs a finished initialise(), since contents_ is used unchecked. With an empty command line it
// just sets the title and the focus.
void MainWindowBase::openCommandLineArchive() {
    if (!context_.commandLine.isEmpty()) {
        beforeCommandLineListing();
        contents_->OpenCommandLineArchive(context_.commandLine);
    }
    refreshTitle();
    list_->setFocus();
}

bool MainWindowBase::startsMinimised() const {
    return options_.StartMinimised() && context_.commandLine.isEmpty();
}

void MainWindowBase::applyListLook() {
    const ListLook look = lookOf(settings_, kind_);
    // The font is set before relayout() at the end, so that the rows are measured with the new
    // one.
    list_->setFont(widgets::StoredFontSize::ListFont(look.fontName, look.fontSize));

    widgets::ListColours colours;
    colours.text = widgets::ListColours::fromSetting(look.text);
    colours.background = widgets::ListColours::fromSetting(look.background);
    colours.selection = widgets::ListColours::fromSetting(look.selection);
    delegate_->setColours(colours);
    directoryDelegate_->setColours(colours);

    QPalette palette = list_->palette();
    palette.setColor(QPalette::Base, colours.background);
    palette.setColor(QPalette::Text, colours.text);
    list_->setPalette(palette);
    // The popup is a separate view with its own palette. Its background is set here so that the
    // area outside the rows matches what the delegate paints.
    if (QAbstractItemView* popup = directoryBox_->view()) {
        QPalette popupPalette = popup->palette();
        popupPalette.setColor(QPalette::Base, colours.background);
        popup->setPalette(popupPalette);
    }
    list_->relayout();
}

// Shifts the window by 25 pixels per instance number so that copies do not cover one another. With
// a stored MainL of 100, instance 2 starts at 150. Centred on a 1920 by 1080 screen, a 600 by 400
// window of instance 1 starts at 660 + 25 = 685 across and 340 + 25 = 365 down.
void MainWindowBase::place() {
    const QSize size = startSize();
    const int offset = 25 * context_.slot.InstanceNumber();
    QPoint topLeft;
    if (options_.RestoreWindowPlace()) {
        topLeft = QPoint(settings_.MainL + offset, settings_.MainT + offset);
    } else {
        // Stands in for the screen when none is reported, so that centring still has a size to
        // work with.
        QRect screen(0, 0, 1024, 768);
        if (const QScreen* primary = QGuiApplication::primaryScreen()) {
            screen = primary->geometry();
        }
        topLeft = QPoint(screen.left() + (screen.width() - size.width()) / 2 + offset,
                         screen.top() + (screen.height() - size.height()) / 2 + offset);
    }
    // Sets the area without the window frame, the same measure shutdown() reads back with
    // geometry().
    setGeometry(QRect(topLeft, size));
}

void MainWindowBase::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Any resize in a state other than minimised drops the stay-on-top flag, as updateTopmost()
    // keeps it for the minimised window.
    if (!isMinimized()) {
        updateTopmost(false);
    }
    layoutControls();
}

// Reads the flag from the native window, so the answer is false until that window has been
// created.
bool MainWindowBase::isTopmost() const {
    const QWindow* window = windowHandle();
    return window && window->flags().testFlag(Qt::WindowStaysOnTopHint);
}

// Changes the flag on the QWindow because QWidget::setWindowFlags() would hide the window. Without
// a native window nothing happens, and an unchanged flag is not set again.
void MainWindowBase::setTopmost(bool on) {
    if (QWindow* window = windowHandle(); window && isTopmost() != on) {
        window->setFlag(Qt::WindowStaysOnTopHint, on);
    }
}

void MainWindowBase::setTopChecked(bool checked) {
    topChecked_ = checked;
    // A window without the menu action still keeps the state in topChecked_; an action made later
    // has to take its mark from there.
    if (topAction_) {
        topAction_->setChecked(checked);
    }
}

// The window floats above others while minimised and drops back when restored; the mark itself
// survives the restore. If the user cleared the mark but the option is on, minimising sets both
// the flag and the mark again.
void MainWindowBase::updateTopmost(bool minimising) {
    if (minimising) {
        setTopmost(topChecked_ || options_.KeepOnTopWhenMinimised());
        if (options_.KeepOnTopWhenMinimised()) {
            setTopChecked(true);
        }
    } else {
        setTopmost(false);
    }
}

// Before the contents list exists the name for a new archive is used. A path such as
// /data/old/a.lzh is cut to a.lzh when minimised, then CaptionFor() makes the title from it.
QString MainWindowBase::titleFor(bool minimised) const {
    QString path = contents_ ? contents_->ArchivePath() : contents::ContentsList::NewArchiveName;
    if (minimised) {
        path = QFileInfo(path).fileName();
    }
    return contents::ContentsList::CaptionFor(path);
}

void MainWindowBase::refreshTitle() {
    setWindowTitle(titleFor(isMinimized()));
}

void MainWindowBase::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // Minimising and restoring both arrive here, and each changes the flag as well as the form
        // of the title.
        updateTopmost(isMinimized());
        refreshTitle();
    } else if (event->type() == QEvent::ActivationChange) {
        // Both delegates are told so that their rows can be drawn for an active or inactive
        // window. The viewport is repainted when there are rows to show the difference.
        windowActive_ = isActiveWindow();
        delegate_->setWindowActive(windowActive_);
        directoryDelegate_->setWindowActive(windowActive_);
        if (list_->model() && list_->model()->rowCount() > 0) {
            list_->viewport()->update();
        }
    }
}

// --- the commands

void MainWindowBase::openCommand() {
    // The open command runs the pending-change checks before its dialog and
    // clears the work directory after the listing.
    contents_->OpenArchive();
}

void MainWindowBase::extractCommand() {
    operations_->ExtractCommand();
}

void MainWindowBase::packCommand() {
    operations_->PackCommand();
}

void MainWindowBase::deleteCommand() {
    operations_->DeleteCommand();
}

void MainWindowBase::selectAllCommand() {
    contents_->MarkAllEntries();
}

void MainWindowBase::sortCommand() {
    contents::CSortDlg dialog(settings_.Sort1, settings_.Sort2, this);
    // 1 is QDialog::Accepted; any other result leaves the order as it was.
    if (dialog.exec() != 1) {
        focusList();
        return;
    }
    // Paints at once instead of queueing an update, so the area the dialog covered is redrawn
    // before the sorting starts.
    repaint();
    contents_->ApplySortChoice(dialog.kind(), dialog.direction());
}

void MainWindowBase::helpContentsCommand() {
    dialogs::HelpWindow::showContents();
}

void MainWindowBase::versionCommand() {
    app::CAboutDlg about(this);
    about.exec();
}

// A replacement from the context takes over completely: applySetup() is not called for it here.
// For the built-in dialog an empty result means there is nothing to apply. The list gets the focus
// back in each case.
void MainWindowBase::optionSettingsCommand() {
    if (context_.openSetup) {
        context_.openSetup(this);
    } else if (const auto changes = dialogs::CSetupDlg::Run(
                   this, settings_, context_.profile.path(), QDir::currentPath())) {
        applySetup(*changes);
    }
    focusList();
}

void MainWindowBase::applySetup(const dialogs::SetupChanges& changes) {
    if (changes.menuType) {
        dialogs::CSetupDlg::TellMenuChange(this);
    }
    if (changes.subDirectory && contents_) {
        // The controls are laid out before the list is refilled, because the subdirectory view has
        // changed.
        layoutControls();
        if (options_.ShowBySubdirectory()) {
            contents_->ShowFirstDirectory();
        } else {
            contents_->ShowAllEntries();
        }
    }
    // Puts the mark back to the stored option, so a mark the user set by hand from the menu is
    // replaced even when another setting was changed.
    setTopChecked(options_.KeepOnTopWhenMinimised());
    // The list is measured and drawn anew in the new font and colours.
    applyListLook();
    if (contents_) {
        // Must follow applyListLook(): the extent is measured with the list's current font and
        // would keep the old width otherwise.
        setListExtent(contents_->store().LongestLine());
    }
    update();
}

void MainWindowBase::associationsCommand() {
    // Empty when nothing is marked; the dialog still opens.
    const QString fileName = firstMarkedFileName();
    if (context_.openAssociations) {
        context_.openAssociations(this, fileName);
    } else {
        dialogs::CAssociateDlg::Run(this, fileName, context_.profile.path());
    }
    focusList();
}

QString MainWindowBase::firstMarkedFileName() const {
    if (!contents_) {
        return {};
    }
    const auto marked = contents_->MarkedEntries();
    if (marked.empty()) {
        return {};
    }
    return contents::EntryFileName(*marked.front());
}

void MainWindowBase::viewEntry() {
    if (viewRun_) {
        viewRun_->ViewEntry();
    }
}

void MainWindowBase::runEntry() {
    if (viewRun_) {
        viewRun_->RunEntry();
    }
}

// --- menus, keys and the mouse

void MainWindowBase::openWindowMenu(const QPoint& globalPosition) {
    // popup() returns without waiting for a choice. windowMenu_ must have been set by the window
    // before a key or click can reach this.
    windowMenu_->popup(globalPosition);
}

// Requests from the keyboard skip the panel check. childAt() gives null over bare window area, so
// opensWindowMenu() has to accept a null target.
void MainWindowBase::contextMenuEvent(QContextMenuEvent* event) {
    // A right click opens the menu over the panels the window names only;
    // the list keeps its right button for dragging out.
    if (event->reason() == QContextMenuEvent::Mouse && !opensWindowMenu(childAt(event->pos()))) {
        event->ignore();
        return;
    }
    openWindowMenu(event->globalPos());
    event->accept();
}

// Takes Esc and Enter before QDialog sees them. QDialog would otherwise reject on Esc and press
// its default button on Enter, whatever has the focus.
void MainWindowBase::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        if (escapeCloses_) {
            closeSequence();
        }
        // Accepted even while Esc may not close, so the key goes no further during an extraction.
        event->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        QWidget* focus = focusWidget();
        if (focus == directoryBox_) {
            directoryBox_->hidePopup();
            // Lists the current directory again even if the index did not change. With no current
            // item the index is -1, which onDirectoryChosen() turns into an empty name.
            onDirectoryChosen(directoryBox_->currentIndex());
        } else if (auto* button = qobject_cast<QPushButton*>(focus)) {
            if (enterPressesButtons() && button->isEnabled()) {
                button->click();
            }
        } else if (focus == list_ && contents_ && contents_->MarkedCount() > 0) {
            // Shift+Enter views the first marked entry, Enter runs it.
            if (event->modifiers() & Qt::ShiftModifier) {
                viewEntry();
            } else {
                runEntry();
            }
        }
        // Reached whether or not the focused control had something to do, so an Enter without
        // effect does not fall through to the default button.
        event->accept();
        return;
    }
    if (key == Qt::Key_Menu) {
        QWidget* focus = focusWidget() ? focusWidget() : this;
        openWindowMenu(focus->mapToGlobal(QPoint(0, 0)));
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Shared by the window's own release event and the list's event filter. Without marked entries the
// release has no effect here.
void MainWindowBase::rightButtonReleased() {
    if (contents_ && contents_->MarkedCount() > 0) {
        viewEntry();
    }
}

void MainWindowBase::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        rightButtonReleased();
    }
    QDialog::mouseReleaseEvent(event);
}

// Handles events of the list's viewport and passes the rest to QDialog. A right release is acted
// on and still handed to the view, while a double click on an entry ends here.
bool MainWindowBase::eventFilter(QObject* watched, QEvent* event) {
    if (!list_ || watched != list_->viewport()) {
        return QDialog::eventFilter(watched, event);
    }
    // The cast is made before the type is known; the pointer is read only after the type test has
    // shown a mouse event.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton) {
        rightButtonReleased();
    } else if (event->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton &&
               list_->indexAt(mouse->position().toPoint()).isValid()) {
        // A double click on an entry runs the first marked one, which need
        // not be the one clicked; none marked (a Ctrl double click) does nothing.
        runEntry();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// --- closing

void MainWindowBase::reject() {
    // QDialog's own reject() would end the dialog without the question about pending changes, so
    // it is sent through the close sequence instead.
    if (escapeCloses_) {
        closeSequence();
    }
}

void MainWindowBase::closeEvent(QCloseEvent* event) {
    // The event is refused because done() hides the window itself. If the save question holds the
    // close, the window simply stays open.
    event->ignore();
    closeSequence();
}

void MainWindowBase::closeSequence() {
    if (!pendingChangesAllowClosing()) {
        return;
    }
    done(1);
}

// The shutdown comes first, while the window still has its geometry on screen and can carry a
// warning box. Calling this directly skips the question about pending changes; closeSequence() is
// the way that asks.
void MainWindowBase::done(int result) {
    shutdown(true);
    QDialog::done(result);
}

void MainWindowBase::shutdown(bool interactive) {
    if (shutDown_ || !initialised_) {
        return;
    }
    // Set before any box can open: the box runs its own event loop, and a second close arriving
    // there must not start the shutdown again.
    shutDown_ = true;
    // A minimised or maximised window reports a size that should not be restored, so its normal
    // geometry is saved in that case.
    const QRect normal = isMinimized() || isMaximized() ? normalGeometry() : geometry();
    if (normal.isValid()) {
        // Both kinds share the stored position, but each has its own width and height, so one
        // kind's size does not affect the other. The values are kept as signed 16-bit numbers,
        // which allows negative positions on a screen to the left or above.
        settings_.MainT = qint16(normal.top());
        settings_.MainL = qint16(normal.left());
        if (kind_ == app::MainWindowKind::PullDownMenu) {
            settings_.MainW = qint16(normal.width());
            settings_.MainH = qint16(normal.height());
        } else {
            settings_.ButtonW = qint16(normal.width());
            settings_.ButtonH = qint16(normal.height());
        }
    }
    app::SettingsStore store(context_.profile);
    // Also passes whether another running copy shares these settings, as that bears on what is
    // saved.
    const auto written = store.SaveSettingsAtExit(kind_, settings_,
                                                  app::SettingsStore::InstDir(context_.programPath),
                                                  context_.slot.AnotherCopySharesSettings());
    if (interactive) {
        reportSettingsWrite(written);
    }
    if (workDirectory_) {
        // Ended without the save question (a termination signal): a changed
        // new archive is copied out before its directory goes.
        if (operations_ && operations_->ArchiveModified()) {
            // Has to come before Remove(), since the archive is copied out of the work directory.
            // The result goes to stderr because there may be no window left to show a box.
            if (const auto kept = operations::RescueUnsavedArchive(
                    workDirectory_->FilesystemPath(), operations::DefaultRecoveryDirectory())) {
                std::fprintf(stderr, "kiri: the new archive was not saved; it is kept as %s\n",
                             kept->c_str());
            }
        }
        workDirectory_->Remove();
    }
    dialogs::HelpWindow::closeHelp();
}

// Silent on success. On failure the box names the settings file and the reason, and the caller
// carries on once it is closed.
void MainWindowBase::reportSettingsWrite(const app::ProfileWriteResult& result) {
    if (result.ok) {
        return;
    }
    widgets::MessageBox::Options options;
    options.objectName = QStringLiteral("SettingsWarning");
    widgets::MessageBox::Run(
        this, QMessageBox::Warning, ProgramTitle,
        QStringLiteral("設定ファイルを書き込めません。設定は保存されません。\n") +
            context_.profile.path() + u'\n' + app::LibraryReason::Japanese(result.error),
        QMessageBox::Ok, options);
}

// Reached from the box's signal and from Enter. The item text is read for an index of 0 or more; a
// negative one passes an empty name.
void MainWindowBase::onDirectoryChosen(int index) {
    contents_->ShowDirectoryEntries(index, index >= 0 ? directoryBox_->itemText(index) : QString());
}

// --- contents::ContentsWindow

void MainWindowBase::setCaption(const QString& caption) {
    // Lasts until the next refreshTitle(), which builds the title from the archive path again, for
    // example when the window is minimised.
    setWindowTitle(caption);
}

void MainWindowBase::setDirectoryItems(const QStringList& items) {
    // Keeps listeners from seeing the passing states while the box is emptied and filled.
    const QSignalBlocker quiet(directoryBox_);
    directoryBox_->clear();
    directoryBox_->addItems(items);
    // Adding items to an empty combo box selects the first one by itself. This clears that, and
    // selectDirectoryItem() makes the real choice.
    directoryBox_->setCurrentIndex(-1);
}

void MainWindowBase::selectDirectoryItem(int index) {
    const QSignalBlocker quiet(directoryBox_);
    directoryBox_->setCurrentIndex(index);
}

// The extent is the longest line's width plus one average character as a margin: 480 pixels and a
// character of 8 give 488. An empty line sets 0. The font must be in place before the call.
void MainWindowBase::setListExtent(const QString& longestLine) {
    if (longestLine.isEmpty()) {
        delegate_->setExtent(0);
    } else {
        const QFontMetrics metrics(list_->font());
        delegate_->setExtent(metrics.horizontalAdvance(longestLine) + metrics.averageCharWidth());
    }
    list_->relayout();
}

void MainWindowBase::focusList() {
    // Focusing the list brings its window back to the front when a closed
    // progress or wait window had taken the activation, so the marks show
    // in the active look again; an open modal dialog keeps it.
    if (isVisible() && !isActiveWindow() && !isMinimized() && !QApplication::activeModalWidget() &&
        QApplication::activeWindow() == nullptr) {
        activateWindow();
    }
    list_->setFocus();
}

// Calls nest, so an inner operation does not end the outer one's wait cursor. After true, true,
// false, false the cursor is set by the first call and restored by the fourth. A surplus false at
// depth 0 is ignored, so that it cannot remove an override cursor set elsewhere.
void MainWindowBase::setBusy(bool busy) {
    if (busy) {
        if (busyDepth_++ == 0) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
    } else if (busyDepth_ > 0 && --busyDepth_ == 0) {
        QApplication::restoreOverrideCursor();
    }
}

void MainWindowBase::showError(const QString& text, const QString& title, bool beep) {
    if (beep) {
        QApplication::beep();
    }
    widgets::MessageBox::Options options;
    options.objectName = QStringLiteral("ErrorBox");
    widgets::MessageBox::Run(this, QMessageBox::Critical, title, text, QMessageBox::Ok, options);
}

void MainWindowBase::showWarning(const QString& text, const QString& title) {
    QApplication::beep();
    widgets::MessageBox::Options options;
    options.objectName = QStringLiteral("WarningBox");
    widgets::MessageBox::Run(this, QMessageBox::Warning, title, text, QMessageBox::Ok, options);
}

// Returns nothing when the dialog is cancelled. Otherwise the directory and the date order the
// user left in the dialog go back along with the paths, so that the caller has them as well.
std::optional<contents::ArchiveChoice> MainWindowBase::chooseArchive(const QString& startDirectory,
                                                                     bool dateOrder) {
    dialogs::COpenFileDlg dialog(dialogs::COpenFileDlg::OpenArchive, startDirectory,
                                 context_.profile.path(), this);
    dialog.setDateOrder(dateOrder);
    if (dialog.exec() != 1) {
        return std::nullopt;
    }
    contents::ArchiveChoice choice;
    choice.paths = dialog.selectedPaths();
    choice.currentDir = dialog.currentDir();
    choice.dateOrder = dialog.dateOrder();
    return choice;
}

void MainWindowBase::startInstance(const QString& path) {
    // Without a program (a window made by a test) no copy is started.
    if (context_.programPath.isEmpty()) {
        return;
    }
    // The path is one element of the argument list, so spaces in it do not split it. The new
    // process is detached and goes on when this window ends.
    QProcess::startDetached(context_.programPath, {path});
}

// Before initialise() there are no operations and so nothing pending, and closing is allowed.
bool MainWindowBase::pendingChangesAllowClosing() {
    // Edited copies are offered for packing back, then the changed new
    // archive for saving; only the save question can hold the close or open.
    return !operations_ || operations_->PendingChangesAllowClosing();
}

} // namespace kiri::mainwnd
