/*
 * Runs the button-panel main window: it builds the controls, ties them to the archive contents and
 * operations, and takes itself down again. The constructor makes only widgets; initialise() then
 * loads the settings and creates the contents list, the operations and the optional viewers, each
 * built on the ones before. Buttons, keys and mouse lead to those objects, and the contents list
 * reports back through the ContentsWindow methods at the end. Escape, the exit button and the
 * window's close button meet in closeSequence(), which asks about pending changes before done()
 * saves the settings and removes the work directory.
 */
#include "mainwnd/CButtonMainDlg.h"

#include "app/CAboutDlg.h"
#include "app/InstanceSlots.h"
#include "app/LibraryReason.h"
#include "app/SettingsStore.h"
#include "app/WorkDirectory.h"
#include "contents/CSortDlg.h"
#include "contents/ContentsList.h"
#include "contents/ContentsListView.h"
#include "contents/DirectoryBoxDelegate.h"
#include "dialogs/COpenFileDlg.h"
#include "dialogs/HelpWindow.h"
#include "operations/ArchiveOperations.h"
#include "operations/ContentsOperationWindow.h"
#include "operations/MessageBoxPrompts.h"
#include "operations/UnsavedArchiveRescue.h"
#include "viewers/DetachedProgramStarter.h"
#include "viewers/EntryViewers.h"
#include "viewers/ViewRunOperation.h"
#include "widgets/ContentsDelegate.h"
#include "widgets/DialogUnits.h"
#include "widgets/MessageBox.h"
#include "widgets/Panel3D.h"
#include "widgets/Resources.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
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

const QString ProgramTitle = QStringLiteral("ｷﾘｺ");

// Packs a colour with red in the lowest byte, the reverse of QRgb: red 255, green 128, blue 0
// gives 0x000080FF. The top byte stays 0.
quint32 toSettingColour(const QColor& colour) {
    return quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16);
}

app::SettingsEnvironment environmentFor(const QString& programPath) {
    app::SettingsEnvironment environment;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        environment.screenHeight = screen->geometry().height();
    }
    // The Active group is named so that the colour does not depend on whether a window of the
    // application is active at this moment.
    environment.highlightColor =
        toSettingColour(QApplication::palette().color(QPalette::Active, QPalette::Highlight));
    environment.programPath = programPath;
    return environment;
}

} // namespace

// Leaves the window without settings, model or operations; initialise() must follow before the
// commands can work. The size set at the end is provisional, since place() sets the one from the
// settings.
CButtonMainDlg::CButtonMainDlg(MainWindowContext context, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      context_(std::move(context)) {
    widgets::PrepareResources();
    setObjectName(QStringLiteral("CButtonMainDlg"));
    setProperty("controlId", 101);
    setWindowTitle(ProgramTitle);
    setFont(widgets::dialogFont());
    setSizeGripEnabled(false);
    const auto units = widgets::DialogUnits::of(font());
    bx_ = units.bx;
    by_ = units.by;
    createControls();
    createWindowMenu();
    resize(units.x(246), units.y(150));
}

// Covers a window destroyed without done(). Passing false keeps a failed settings write from
// opening a message box out of a destructor; after done(), or without initialise(), the call does
// nothing.
CButtonMainDlg::~CButtonMainDlg() {
    shutdown(false);
}

void CButtonMainDlg::createControls() {
    using widgets::nameControl;
    listFrame_ = new widgets::Panel3D(this);
    nameControl(listFrame_, "IDC_PANEL3D4", 113);
    buttonFrame_ = new widgets::Panel3D(this);
    nameControl(buttonFrame_, "IDC_PANEL3D1", 109);

    struct ButtonDescription {
        QPushButton** slot;
        const char* name;
        int id;
        const char* text;
        bool enabled;
    };
    // The order matters: row i becomes buttons_[i], which layoutControls() puts at
    // layout.buttons[i], counted from the top, and which also fixes the tab order. The slot gives
    // the same button its named member. Those that start disabled wait for setCommandStates().
    const ButtonDescription descriptions[] = {
        {&open_, "IDC_FILEOPEN", 129, "開く(&O)", true},
        {&unpack_, "IDC_UNPACK", 102, "解凍(&E)", false},
        {&pack_, "IDC_PACK", 103, "圧縮(&U)", true},
        {&erase_, "IDC_DELETE", 104, "削除(&D)", false},
        {&view_, "IDC_VIEW", 105, "閲覧(&V)", false},
        {&selAll_, "IDC_SELALL", 106, "全ﾏｰｸ(&A)", false},
        {&sort_, "IDC_SORT", 114, "ｿｰﾄ (&S)", false},
        {&end_, "IDC_END", 108, "終了(&X)", true},
    };
    for (size_t i = 0; i < buttons_.size(); ++i) {
        auto* button = new QPushButton(QString::fromUtf8(descriptions[i].text), this);
        nameControl(button, descriptions[i].name, descriptions[i].id);
        button->setEnabled(descriptions[i].enabled);
        // Enter on a focused button presses it; the dialog itself has no
        // default button.
        button->setAutoDefault(false);
        *descriptions[i].slot = button;
        buttons_[i] = button;
    }

    markedTotals_ = new widgets::Panel3D(this);
    nameControl(markedTotals_, "IDC_FILESELECT", 115);
    markedTotals_->setCaption(contents::ContentsList::MarkedTotalsText(0, 0));
    archiveTotals_ = new widgets::Panel3D(this);
    nameControl(archiveTotals_, "IDC_FILESIZE", 111);
    archiveTotals_->setCaption(contents::ContentsList::ArchiveTotalsText(0, 0));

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
    // Stays hidden until layoutControls() finds the per-directory display switched on.
    directoryBox_->hide();

    // The status panels and frames are not in the tab order.
    for (QWidget* panel :
         {static_cast<QWidget*>(markedTotals_), static_cast<QWidget*>(archiveTotals_),
          static_cast<QWidget*>(listFrame_), static_cast<QWidget*>(buttonFrame_)}) {
        panel->setFocusPolicy(Qt::NoFocus);
    }
    // The focus goes from the list to the open button and then down the panel in the order of
    // buttons_.
    setTabOrder(list_, open_);
    for (size_t i = 1; i < buttons_.size(); ++i) {
        setTabOrder(buttons_[i - 1], buttons_[i]);
    }

    // Extract, pack, delete and view are bound in initialise(), once the
    // operations exist.
    // The open command runs the pending-change checks (pendingChangesAllowClosing)
    // before its dialog and clears the work directory after the listing.
    connect(open_, &QPushButton::clicked, this, [this] { contents_->OpenArchive(); });
    connect(selAll_, &QPushButton::clicked, this, [this] { contents_->MarkAllEntries(); });
    connect(sort_, &QPushButton::clicked, this, &CButtonMainDlg::onSort);
    connect(end_, &QPushButton::clicked, this, &CButtonMainDlg::closeSequence);
    // activated comes only from a choice by the user, also when the same entry is chosen again, so
    // filling the box from the program does not list a directory.
    connect(directoryBox_, &QComboBox::activated, this, &CButtonMainDlg::onDirectoryChosen);

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [] { dialogs::HelpWindow::showContents(); });
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] {
        QWidget* focus = focusWidget() ? focusWidget() : this;
        openWindowMenu(focus->mapToGlobal(QPoint(0, 0)));
    });
}

void CButtonMainDlg::createWindowMenu() {
    windowMenu_ = new QMenu(this);
    windowMenu_->setObjectName(QStringLiteral("WindowMenu"));
    // The command number is captured by value, because the connection outlives this call. It is
    // also kept as the action's data.
    auto add = [this](int command, const QString& text) {
        QAction* action = windowMenu_->addAction(text);
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        return action;
    };
    windowMenu_->addSeparator();
    add(HelpContents, QStringLiteral("ヘルプ目次(&H)"));
    add(VersionInformation, QStringLiteral("バージョン情報(&A)"));
    windowMenu_->addSeparator();
    topAction_ = add(AlwaysOnTop, QStringLiteral("常にトップ表示(&T)"));
    topAction_->setCheckable(true);
}

// Brings the window to life; a second call returns at once. The order is fixed by what each step
// uses: the settings come before the look and the place, the work directory before the contents
// list that is given its path, and the contents list before the operations. With `openCommandLine`
// false the archive named on the command line is left for a later openCommandLineArchive().
void CButtonMainDlg::initialise(bool openCommandLine) {
    if (initialised_) {
        return;
    }
    // From here on shutdown() does its work, so a window destroyed after this point still saves
    // its settings and clears up.
    initialised_ = true;
    setWindowIcon(QIcon(QPixmap(QStringLiteral(":/icon2.xpm"))));

    app::SettingsStore store(context_.profile);
    // The profile is read afresh first, so that the choice of the settings source rests on the
    // file as it is now.
    context_.profile.Reload();
    reportSettingsWrite(store.ChooseSettingsSource(app::MainWindowKind::ButtonPanel, settings_,
                                                   environmentFor(context_.programPath)));
    app::SettingsStore::ApplyColourDefaults(app::MainWindowKind::ButtonPanel, settings_,
                                            environmentFor(context_.programPath));
    applyListLook();
    topChecked_ = options_.KeepOnTopWhenMinimised();
    topAction_->setChecked(topChecked_);

    place();
    // The directory is made for this copy's instance number. contents_ takes its path below, so it
    // has to exist first.
    workDirectory_ =
        std::make_unique<app::WorkDirectory>(context_.slot.InstanceNumber(), context_.workParent);
    // The window passes itself as the ContentsWindow: totals, button states, caption and directory
    // items come back through the methods at the end of the class.
    contents_ = std::make_unique<contents::ContentsList>(context_.door, settings_, *this,
                                                         workDirectory_->FilesystemPath());
    list_->setModel(&contents_->model());
    list_->setSelectionModel(&contents_->selection());
    layoutControls();

    prompts_ = context_.prompts
                   ? context_.prompts(this, context_.profile.path())
                   : std::make_unique<operations::MessageBoxPrompts>(this, context_.profile.path());
    // The first callback switches the open and exit buttons together, the second the closing by
    // Escape, which keyPressEvent() and reject() look up.
    operationWindow_ = std::make_unique<operations::ContentsOperationWindow>(
        *contents_, *this,
        [this](bool on) {
            open_->setEnabled(on);
            end_->setEnabled(on);
        },
        [this](bool on) { setEscapeCloses(on); });
    operations_ = std::make_unique<operations::ArchiveOperations>(
        context_.door, settings_, *operationWindow_, *prompts_, app::MainWindowKind::ButtonPanel);
    connect(unpack_, &QPushButton::clicked, this, [this] { operations_->ExtractCommand(); });
    connect(pack_, &QPushButton::clicked, this, [this] { operations_->PackCommand(); });
    connect(erase_, &QPushButton::clicked, this, [this] { operations_->DeleteCommand(); });
    // Without a viewers factory viewRun_ stays null, and viewEntry() and runEntry() then do
    // nothing. A missing starter factory is replaced by the detached starter.
    if (context_.viewers) {
        viewers_ = context_.viewers(this);
        starter_ = context_.starter ? context_.starter()
                                    : std::make_unique<viewers::DetachedProgramStarter>();
        // Shares the record returned by operations_->Viewed() with the archive operations, so
        // operations_ must have been created before this.
        viewRun_ = std::make_unique<viewers::ViewRunOperation>(
            context_.door, settings_, *operationWindow_, *prompts_, operations_->Viewed(),
            *viewers_, *starter_);
    }
    connect(view_, &QPushButton::clicked, this, &CButtonMainDlg::viewEntry);
    // Mouse events over the entries are delivered to the list's viewport, not to this window, so
    // eventFilter() has to pick them up there.
    list_->viewport()->installEventFilter(this);

    if (openCommandLine) {
        openCommandLineArchive();
        return;
    }
    refreshTitle();
    list_->setFocus();
}

// Also ends the start-up when there is no archive to open: the title and the focus are set either
// way.
void CButtonMainDlg::openCommandLineArchive() {
    if (!context_.commandLine.isEmpty()) {
        contents_->OpenCommandLineArchive(context_.commandLine);
    }
    refreshTitle();
    list_->setFocus();
}

// An archive on the command line overrides the setting, so that its contents are seen at once.
bool CButtonMainDlg::startsMinimised() const {
    return options_.StartMinimised() && context_.commandLine.isEmpty();
}

// Carries the font and colour settings over to the list and the directory box. The relayout comes
// last because the rows have to be measured with the new font.
void CButtonMainDlg::applyListLook() {
    QFont listFont(settings_.FontName1);
    // A size of 0 or less in the settings falls back to 12 pixels; setPixelSize() does not accept
    // such values.
    listFont.setPixelSize(settings_.FontSize1 > 0 ? settings_.FontSize1 : 12);
    listFont.setWeight(QFont::Normal);
    listFont.setStyleHint(QFont::TypeWriter);
    list_->setFont(listFont);

    widgets::ListColours colours;
    colours.text = widgets::ListColours::fromSetting(settings_.FontColor1);
    colours.background = widgets::ListColours::fromSetting(settings_.BackColor1);
    colours.selection = widgets::ListColours::fromSetting(settings_.SelColor1);
    delegate_->setColours(colours);
    directoryDelegate_->setColours(colours);

    // The delegate has the colours for the entries; the palette gives the same ones to what the
    // view paints itself, such as the space below the last row.
    QPalette palette = list_->palette();
    palette.setColor(QPalette::Base, colours.background);
    palette.setColor(QPalette::Text, colours.text);
    list_->setPalette(palette);
    if (QAbstractItemView* popup = directoryBox_->view()) {
        QPalette popupPalette = popup->palette();
        popupPalette.setColor(QPalette::Base, colours.background);
        popup->setPalette(popupPalette);
    }
    list_->relayout();
}

// Sets the window's first real geometry from the settings. Width and height count as one pair: if
// either is 0 or less, both are replaced and stored in settings_.
void CButtonMainDlg::place() {
    int width = settings_.ButtonW;
    int height = settings_.ButtonH;
    if (width <= 0 || height <= 0) {
        // Judged by the line height of the application's font: 15 pixels give a window of 380 by
        // 256, 16 pixels one of 498 by 328.
        const bool small = QFontMetrics(QApplication::font()).height() < 16;
        width = small ? 380 : 498;
        height = small ? 256 : 328;
        settings_.ButtonW = qint16(width);
        settings_.ButtonH = qint16(height);
    }
    // Shifts each further copy down and to the right so that it does not cover the one before:
    // instance 2 moves by 50 pixels both ways.
    const int offset = 25 * context_.slot.InstanceNumber();
    QPoint topLeft;
    if (options_.RestoreWindowPlace()) {
        topLeft = QPoint(settings_.MainL + offset, settings_.MainT + offset);
    } else {
        QRect screen(0, 0, 1024, 768);
        if (const QScreen* primary = QGuiApplication::primaryScreen()) {
            screen = primary->geometry();
        }
        // On a 1024 by 768 screen at the origin a window of 498 by 328 lands at 263, 220; for
        // instance 1 the offset makes it 288, 245.
        topLeft = QPoint(screen.left() + (screen.width() - width) / 2 + offset,
                         screen.top() + (screen.height() - height) / 2 + offset);
    }
    setGeometry(QRect(topLeft, QSize(width, height)));
}

ButtonPanelLayout CButtonMainDlg::currentLayout() const {
    return ButtonPanelLayout::compute(width(), height(), bx_, by_, options_.ShowBySubdirectory(),
                                      directoryBox_->sizeHint().height());
}

// Places the controls for the present client size. It must run again whenever the size or the
// per-directory setting changes, since the list's rectangle depends on both.
void CButtonMainDlg::layoutControls() {
    const ButtonPanelLayout layout = currentLayout();
    buttonFrame_->setGeometry(layout.buttonFrame);
    listFrame_->setGeometry(layout.listFrame);
    markedTotals_->setGeometry(layout.markedTotals);
    archiveTotals_->setGeometry(layout.archiveTotals);
    list_->setGeometry(layout.list);
    if (options_.ShowBySubdirectory()) {
        // The rectangle's height includes the drop-down part; the box itself
        // keeps its own height.
        QRect box = layout.directoryBox;
        box.setHeight(directoryBox_->sizeHint().height());
        directoryBox_->setGeometry(box);
        directoryBox_->show();
    } else {
        directoryBox_->hide();
    }
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setGeometry(layout.buttons[i]);
    }
    // The frames are siblings of the controls inside their rectangles, so they have to be at the
    // bottom of the stacking order or they would cover them.
    buttonFrame_->lower();
    listFrame_->lower();
}

void CButtonMainDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A minimised window keeps the topmost state that changeEvent() gave it; at any other size the
    // flag is dropped.
    if (!isMinimized()) {
        updateTopmost(false);
    }
    layoutControls();
}

// Asks the native window, since setTopmost() changes the flag there and not in the widget's own
// flags. Before the native window exists the answer is false.
bool CButtonMainDlg::isTopmost() const {
    const QWindow* window = windowHandle();
    return window && window->flags().testFlag(Qt::WindowStaysOnTopHint);
}

void CButtonMainDlg::setTopmost(bool on) {
    if (QWindow* window = windowHandle(); window && isTopmost() != on) {
        // Set on the QWindow because QWidget::setWindowFlags() hides a window that is showing.
        window->setFlag(Qt::WindowStaysOnTopHint, on);
    }
}

// Staying on top belongs to the minimised window alone. Minimising applies the menu's mark or the
// setting, and the setting also switches the mark on; restoring clears the flag but leaves the
// mark, which counts again at the next minimising.
void CButtonMainDlg::updateTopmost(bool minimising) {
    if (minimising) {
        setTopmost(topChecked_ || options_.KeepOnTopWhenMinimised());
        if (options_.KeepOnTopWhenMinimised()) {
            topChecked_ = true;
            topAction_->setChecked(true);
        }
    } else {
        setTopmost(false);
    }
}

// Works before initialise() too, using the name of a new archive. Minimised, the directory is
// dropped: /data/a.lzh is captioned from a.lzh.
QString CButtonMainDlg::titleFor(bool minimised) const {
    QString path = contents_ ? contents_->ArchivePath() : contents::ContentsList::NewArchiveName;
    if (minimised) {
        path = QFileInfo(path).fileName();
    }
    return contents::ContentsList::CaptionFor(path);
}

void CButtonMainDlg::refreshTitle() {
    setWindowTitle(titleFor(isMinimized()));
}

// Follows two changes of the window: minimising or restoring updates the topmost flag and the
// title, and gaining or losing activation changes how the delegates draw.
void CButtonMainDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        updateTopmost(isMinimized());
        refreshTitle();
    } else if (event->type() == QEvent::ActivationChange) {
        windowActive_ = isActiveWindow();
        delegate_->setWindowActive(windowActive_);
        directoryDelegate_->setWindowActive(windowActive_);
        // The model is null until initialise() sets it. An empty list has no marks whose look
        // could change, so it is not repainted.
        if (list_->model() && list_->model()->rowCount() > 0) {
            list_->viewport()->update();
        }
    }
}

// Carries out a window menu command. Whatever the command, the focus returns to the list
// afterwards.
void CButtonMainDlg::runCommand(int command) {
    switch (command) {
    case HelpContents:
        dialogs::HelpWindow::showContents();
        break;
    case VersionInformation: {
        app::CAboutDlg about(this);
        about.exec();
        break;
    }
    case AlwaysOnTop:
        // Only the minimised window toggles; TopFlag stays as it is.
        if (isMinimized()) {
            topChecked_ = !topChecked_;
            setTopmost(topChecked_);
        }
        // The menu flips a checkable action by itself; the mark follows the
        // command's own state.
        topAction_->setChecked(topChecked_);
        break;
    default:
        break;
    }
    focusList();
}

void CButtonMainDlg::openWindowMenu(const QPoint& globalPosition) {
    windowMenu_->popup(globalPosition);
}

void CButtonMainDlg::contextMenuEvent(QContextMenuEvent* event) {
    // A request from the keyboard skips this test and opens the menu wherever the focus is.
    if (event->reason() == QContextMenuEvent::Mouse) {
        // A right click opens the menu over the button panel and the totals
        // panels only; the list keeps its right button for dragging out.
        QWidget* target = childAt(event->pos());
        bool allowed =
            target == buttonFrame_ || target == markedTotals_ || target == archiveTotals_;
        for (QPushButton* button : buttons_) {
            allowed = allowed || target == button;
        }
        if (!allowed) {
            event->ignore();
            return;
        }
    }
    openWindowMenu(event->globalPos());
    event->accept();
}

// Escape and Enter are handled and accepted here even when they lead to nothing, because QDialog
// would otherwise reject the dialog on Escape and look for a default button on Enter.
void CButtonMainDlg::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        if (escapeCloses_) {
            closeSequence();
        }
        event->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        QWidget* focus = focusWidget();
        if (focus == directoryBox_) {
            // Enter takes the box's current entry as chosen. Its index may be -1, which
            // onDirectoryChosen() passes on with an empty text.
            directoryBox_->hidePopup();
            onDirectoryChosen(directoryBox_->currentIndex());
        } else if (auto* button = qobject_cast<QPushButton*>(focus)) {
            if (button->isEnabled()) {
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

void CButtonMainDlg::viewEntry() {
    if (viewRun_) {
        viewRun_->ViewEntry();
    }
}

void CButtonMainDlg::runEntry() {
    if (viewRun_) {
        viewRun_->RunEntry();
    }
}

// Views the first marked entry; with nothing marked a right click has no effect. Shared by the
// window's own mouse events and those filtered from the list.
void CButtonMainDlg::rightButtonReleased() {
    if (contents_ && contents_->MarkedCount() > 0) {
        viewEntry();
    }
}

void CButtonMainDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        rightButtonReleased();
    }
    QDialog::mouseReleaseEvent(event);
}

bool CButtonMainDlg::eventFilter(QObject* watched, QEvent* event) {
    if (!list_ || watched != list_->viewport()) {
        return QDialog::eventFilter(watched, event);
    }
    // The cast comes before the type is known, so `mouse` may be used only after a test of
    // event->type(), as both conditions below do.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton) {
        // The release is not swallowed: the list still receives it after the view command, unlike
        // the double click below, which ends here.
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

// Replaces QDialog's way out so that a rejected dialog also passes the pending-change checks, and
// does nothing while closing by Escape is switched off.
void CButtonMainDlg::reject() {
    if (escapeCloses_) {
        closeSequence();
    }
}

void CButtonMainDlg::closeEvent(QCloseEvent* event) {
    // The event is refused in either case; if the checks allow closing, done() hides the window
    // itself, and if not it simply stays open.
    event->ignore();
    closeSequence();
}

void CButtonMainDlg::closeSequence() {
    if (!pendingChangesAllowClosing()) {
        return;
    }
    done(1);
}

void CButtonMainDlg::done(int result) {
    // Runs before QDialog::done() hides the window, so its geometry is read, and a failed settings
    // write reported, while it is still showing.
    shutdown(true);
    QDialog::done(result);
}

// Saves the settings, removes the work directory and closes the help, once: done() and the
// destructor both call it. Without initialise() settings_ was never loaded, so saving it would
// replace the user's settings with unread values.
void CButtonMainDlg::shutdown(bool interactive) {
    if (shutDown_ || !initialised_) {
        return;
    }
    shutDown_ = true;
    // A minimised or maximised window is saved with the geometry it would be restored to. Both
    // forms leave out the window frame, as the setGeometry() in place() does.
    const QRect normal = isMinimized() || isMaximized() ? normalGeometry() : geometry();
    if (normal.isValid()) {
        settings_.MainT = qint16(normal.top());
        settings_.MainL = qint16(normal.left());
        settings_.ButtonW = qint16(normal.width());
        settings_.ButtonH = qint16(normal.height());
    }
    app::SettingsStore store(context_.profile);
    const auto written = store.SaveSettingsAtExit(app::MainWindowKind::ButtonPanel, settings_,
                                                  app::SettingsStore::InstDir(context_.programPath),
                                                  context_.slot.AnotherCopySharesSettings());
    if (interactive) {
        reportSettingsWrite(written);
    }
    if (workDirectory_) {
        // Ended without the save question (a termination signal): a changed
        // new archive is copied out before its directory goes.
        if (operations_ && operations_->ArchiveModified()) {
            // Has to come before Remove() below, since it reads from the directory that goes away.
            // The message goes to stderr because a termination may leave nobody to answer a
            // dialog.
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

// Warns that the settings file could not be written, with its path and the reason; a successful
// write is silent. The window carries on with the settings it holds in memory.
void CButtonMainDlg::reportSettingsWrite(const app::ProfileWriteResult& result) {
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

// Starts the dialog from the two stored sort settings; anything but a result of 1 leaves the order
// as it is and only returns the focus.
void CButtonMainDlg::onSort() {
    contents::CSortDlg dialog(settings_.Sort1, settings_.Sort2, this);
    if (dialog.exec() != 1) {
        focusList();
        return;
    }
    // Paints the area the dialog covered at once; an ordinary update() would wait until the
    // sorting has returned to the event loop.
    repaint();
    contents_->ApplySortChoice(dialog.kind(), dialog.direction());
}

void CButtonMainDlg::onDirectoryChosen(int index) {
    contents_->ShowDirectoryEntries(index, index >= 0 ? directoryBox_->itemText(index) : QString());
}

// --- contents::ContentsWindow

void CButtonMainDlg::setArchiveTotals(const QString& text) {
    archiveTotals_->setCaption(text);
}

void CButtonMainDlg::setMarkedTotals(const QString& text) {
    markedTotals_->setCaption(text);
}

// A state that is not set leaves its button as it is: with only `pack` holding false, the pack
// button is disabled and the other five keep their state.
void CButtonMainDlg::setCommandStates(const contents::CommandStates& states) {
    auto apply = [](QPushButton* button, const std::optional<bool>& state) {
        if (state) {
            button->setEnabled(*state);
        }
    };
    apply(unpack_, states.unpack);
    apply(pack_, states.pack);
    apply(erase_, states.erase);
    apply(view_, states.view);
    apply(selAll_, states.selectAll);
    apply(sort_, states.sort);
}

void CButtonMainDlg::setCaption(const QString& caption) {
    setWindowTitle(caption);
}

void CButtonMainDlg::setDirectoryItems(const QStringList& items) {
    const QSignalBlocker quiet(directoryBox_);
    directoryBox_->clear();
    directoryBox_->addItems(items);
    // Adding items to an empty box makes the first one current, so the selection is cleared again.
    // The blocker keeps these passing index changes from being signalled.
    directoryBox_->setCurrentIndex(-1);
}

void CButtonMainDlg::selectDirectoryItem(int index) {
    const QSignalBlocker quiet(directoryBox_);
    directoryBox_->setCurrentIndex(index);
}

// Sets the width the list can scroll over from its longest line plus one average character: 400
// pixels of text and an average of 7 give 407. It measures with the list's present font, so
// applyListLook() has to come first. An empty text sets 0.
void CButtonMainDlg::setListExtent(const QString& longestLine) {
    if (longestLine.isEmpty()) {
        delegate_->setExtent(0);
    } else {
        const QFontMetrics metrics(list_->font());
        delegate_->setExtent(metrics.horizontalAdvance(longestLine) + metrics.averageCharWidth());
    }
    list_->relayout();
}

void CButtonMainDlg::focusList() {
    // Focusing the list brings its window back to the front when a closed
    // progress or wait window had taken the activation, so the marks show
    // in the active look again; an open modal dialog keeps it.
    if (isVisible() && !isActiveWindow() && !isMinimized() && !QApplication::activeModalWidget() &&
        QApplication::activeWindow() == nullptr) {
        activateWindow();
    }
    list_->setFocus();
}

// Calls may nest, and only the outermost pair touches the cursor, since Qt stacks override cursors
// and needs one restore for each set. After two calls with true, the first false leaves the wait
// cursor and the second removes it; a surplus false is ignored.
void CButtonMainDlg::setBusy(bool busy) {
    if (busy) {
        if (busyDepth_++ == 0) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
    } else if (busyDepth_ > 0 && --busyDepth_ == 0) {
        QApplication::restoreOverrideCursor();
    }
}

void CButtonMainDlg::showError(const QString& text, const QString& title, bool beep) {
    if (beep) {
        QApplication::beep();
    }
    widgets::MessageBox::Options options;
    options.objectName = QStringLiteral("ErrorBox");
    widgets::MessageBox::Run(this, QMessageBox::Critical, title, text, QMessageBox::Ok, options);
}

void CButtonMainDlg::showWarning(const QString& text, const QString& title) {
    QApplication::beep();
    widgets::MessageBox::Options options;
    options.objectName = QStringLiteral("WarningBox");
    widgets::MessageBox::Run(this, QMessageBox::Warning, title, text, QMessageBox::Ok, options);
}

// A cancelled dialog gives no value at all, so a date order changed in it is lost too. Otherwise
// the directory and order the user left the dialog with are returned beside the paths.
std::optional<contents::ArchiveChoice> CButtonMainDlg::chooseArchive(const QString& startDirectory,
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

void CButtonMainDlg::startInstance(const QString& path) {
    // Without a program (a window made by a test) no copy is started.
    if (context_.programPath.isEmpty()) {
        return;
    }
    // The path is passed as one argument without a shell, so blanks in it need no quoting, and the
    // new copy goes on running when this one ends.
    QProcess::startDetached(context_.programPath, {path});
}

bool CButtonMainDlg::pendingChangesAllowClosing() {
    // Edited copies are offered for packing back, then the changed new
    // archive for saving; only the save question can hold the close or open.
    return !operations_ || operations_->PendingChangesAllowClosing();
}

} // namespace kiri::mainwnd
