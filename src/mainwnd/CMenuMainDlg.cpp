/*
 * Builds the window's menu bar, tool buttons, panels and window menu, and carries out their
 * commands. Menu items, tool buttons and accelerators all lead to runCommand with an integer
 * command, which passes the work on to the matching handler. Availability travels the other way:
 * CommandStates become MenuCommandStates, and applyStates sets the menu item and the tool button
 * of a command together. The menu must be built before states are applied or sizes computed,
 * because both rely on what createMenu leaves behind. Positions are computed for the area below
 * the menu bar and shifted down by its height.
 */
#include "mainwnd/CMenuMainDlg.h"

#include "contents/ContentsList.h"
#include "contents/ContentsListView.h"
#include "dialogs/HelpWindow.h"
#include "viewers/ViewerToolButton.h"
#include "widgets/DialogUnits.h"
#include "widgets/Panel3D.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

namespace kiri::mainwnd {

namespace {

// One row describes one tool button. A row's index in Tools is also its index in tools_ and in the
// layout's tools, so reordering rows moves the buttons and changes which ones setOpenAndEndEnabled
// reaches.
struct ToolDescription {
    const char* name; // the pictures' name
    const char* tip;  // what the button does, shown over it
    int id;
    int command;
    // Only the state at creation; applyStates overrides it for the commands it handles, which
    // leaves out END, OPEN and HELP.
    bool enabled;
};

// In template order, left to right.
constexpr std::array<ToolDescription, MenuWindowLayout::ToolCount> Tools = {{
    {"END", "終了", 102, CMenuMainDlg::Exit, true},
    {"OPEN", "開く", 101, CMenuMainDlg::FileOpen, true},
    {"UNPACK", "解凍", 215, CMenuMainDlg::Extract, false},
    {"PACK", "圧縮", 216, CMenuMainDlg::Pack, true},
    {"DELETE", "削除", 217, CMenuMainDlg::Delete, false},
    {"VIEW", "閲覧", 218, CMenuMainDlg::View, false},
    {"SELALL", "全選択", 219, CMenuMainDlg::SelectAll, false},
    {"SORT", "ソート", 221, CMenuMainDlg::Sort, false},
    {"HELP", "ヘルプ", 220, CMenuMainDlg::HelpContents, true},
}};

// The commands of the accelerators, by their position in AccKey.
constexpr std::array<int, 9> AcceleratorCommands = {
    CMenuMainDlg::FileOpen, CMenuMainDlg::Extract,      CMenuMainDlg::Pack,
    CMenuMainDlg::Delete,   CMenuMainDlg::View,         CMenuMainDlg::SelectAll,
    CMenuMainDlg::Sort,     CMenuMainDlg::Associations, CMenuMainDlg::OptionSettings};

} // namespace

// The order of the calls matters: createMenu fills actions_ and menuBar_, createToolBar fills
// tools_, and the applyStates and templateSize calls at the end use them.
CMenuMainDlg::CMenuMainDlg(MainWindowContext context, QWidget* parent)
    : MainWindowBase(std::move(context), app::MainWindowKind::PullDownMenu, parent) {
    setObjectName(QStringLiteral("CMenuMainDlg"));
    setProperty("controlId", 133);
    createMenu();
    createPanels();
    createToolBar();
    createListControls();
    createWindowMenu();
    createWindowKeys();
    // The state of the first row: no archive.
    contents::CommandStates none;
    // Pack is not in this chain and keeps the default of CommandStates, since packing needs no
    // archive to be open first.
    none.unpack = none.erase = none.view = none.selectAll = none.sort = false;
    applyStates(MenuCommandStates::From(none, app::ArchiveKind::Lzh));
    resize(templateSize());
}

CMenuMainDlg::~CMenuMainDlg() = default;

// The lambda holds `menu` by reference, so an item lands in whichever menu was assigned last
// before the call. Every item is also entered in actions_, where commandAction and applyStates
// look it up by command.
void CMenuMainDlg::createMenu() {
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("Menu133"));
    // Keeps the bar inside the window on platforms that would move it to a global one; the layout
    // reserves its height at the top.
    menuBar_->setNativeMenuBar(false);
    QMenu* menu = nullptr;
    auto add = [this, &menu](int command, const QString& text) {
        QAction* action = menu->addAction(text);
        action->setData(command);
        action->setObjectName(QStringLiteral("Command%1").arg(command));
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        actions_[command] = action;
    };
    menu = menuBar_->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    add(FileOpen, QStringLiteral("LZHﾌｧｲﾙを開く(&O)..."));
    menu->addSeparator();
    add(Exit, QStringLiteral("KIRIの終了(&X)"));

    menu = menuBar_->addMenu(QStringLiteral("編集(&R)"));
    add(Extract, QStringLiteral("解凍(&E)..."));
    add(Pack, QStringLiteral("圧縮(&P)..."));
    add(Delete, QStringLiteral("削除(&D)..."));
    add(View, QStringLiteral("閲覧(&V)..."));
    menu->addSeparator();
    add(SelectAll, QStringLiteral("全選択(&A)"));

    menu = menuBar_->addMenu(QStringLiteral("ｿｰﾄ(&S)"));
    add(Sort, QStringLiteral("ソートの指定(&S)..."));

    menu = menuBar_->addMenu(QStringLiteral("関連付け(&L)"));
    add(RunByAssociation, QStringLiteral("関連付け実行(&G)"));
    add(Associations, QStringLiteral("関連付けを設定(&K)..."));

    menu = menuBar_->addMenu(QStringLiteral("設定(&O)"));
    add(OptionSettings, QStringLiteral("オプション設定(&O)..."));

    menu = menuBar_->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    // The F1 here is plain caption text after spaces; it gives the action no shortcut.
    add(HelpContents, QStringLiteral("ヘルプ目次(&I)        F1"));
    add(HelpOnHelp, QStringLiteral("ヘルプの使い方(&S)"));
    menu->addSeparator();
    add(VersionInformation, QStringLiteral("バージョン情報(&V)"));
}

void CMenuMainDlg::createPanels() {
    using widgets::nameControl;
    // The tool buttons are not placed inside this panel but share the window with it, which is why
    // layoutControls has to fix the stacking order.
    toolBar_ = new widgets::Panel3D(this);
    nameControl(toolBar_, "IDC_PANEL3D1", 109);
    listFrame_ = new widgets::Panel3D(this);
    nameControl(listFrame_, "IDC_PANEL3D4", 113);
    archiveTotals_ = new widgets::Panel3D(this);
    nameControl(archiveTotals_, "IDC_FILESIZE", 111);
    // Zero totals give both panels their usual wording before anything is listed.
    archiveTotals_->setCaption(contents::ContentsList::ArchiveTotalsText(0, 0));
    markedTotals_ = new widgets::Panel3D(this);
    nameControl(markedTotals_, "IDC_FILESEL", 114);
    markedTotals_->setCaption(contents::ContentsList::MarkedTotalsText(0, 0));
    // The panels are not in the tab order.
    for (QWidget* panel :
         {static_cast<QWidget*>(toolBar_), static_cast<QWidget*>(listFrame_),
          static_cast<QWidget*>(archiveTotals_), static_cast<QWidget*>(markedTotals_)}) {
        panel->setFocusPolicy(Qt::NoFocus);
    }
}

void CMenuMainDlg::createToolBar() {
    for (size_t i = 0; i < Tools.size(); ++i) {
        const ToolDescription& tool = Tools[i];
        const QString name = QString::fromLatin1(tool.name);
        auto* button = new viewers::ViewerToolButton(name, this, QStringLiteral("tool"));
        // toolButton finds a button by this object name, so it must stay equal to the picture's
        // name.
        button->setObjectName(name);
        button->setProperty("controlId", tool.id);
        // The tips hold Japanese text in narrow literals, so they are decoded as UTF-8, while the
        // plain ASCII names can go through Latin-1.
        button->setToolTip(QString::fromUtf8(tool.tip));
        button->setEnabled(tool.enabled);
        button->resize(button->sizeHint());
        const int command = tool.command;
        connect(button, &QAbstractButton::clicked, this, [this, command] { runCommand(command); });
        tools_[i] = button;
    }
}

void CMenuMainDlg::createWindowMenu() {
    windowMenu_ = new QMenu(this);
    windowMenu_->setObjectName(QStringLiteral("WindowMenu"));
    windowMenu_->addSeparator();
    topAction_ = windowMenu_->addAction(QStringLiteral("アイコン化時常にトップ表示(&T)"));
    topAction_->setData(int(AlwaysOnTop));
    topAction_->setCheckable(true);
    // Qt emits triggered for a user's choice but not when the check mark is set from code, so
    // updating the mark inside runCommand does not start the command again.
    connect(topAction_, &QAction::triggered, this, [this] { runCommand(AlwaysOnTop); });
}

// The always-on-top action is kept apart from actions_, so it is answered first. An unknown
// command gives null, which callers must test for.
QAction* CMenuMainDlg::commandAction(int command) const {
    if (command == AlwaysOnTop) {
        return topAction_;
    }
    const auto found = actions_.find(command);
    return found == actions_.end() ? nullptr : found->second;
}

viewers::ViewerToolButton* CMenuMainDlg::toolButton(const QString& name) const {
    for (auto* tool : tools_) {
        if (tool->objectName() == name) {
            return tool;
        }
    }
    return nullptr;
}

QSize CMenuMainDlg::startSize() {
    // MainW x MainH as they are; a size the file lacks takes the template's.
    if (settings_.MainW > 0 && settings_.MainH > 0) {
        return {settings_.MainW, settings_.MainH};
    }
    return templateSize();
}

QSize CMenuMainDlg::templateSize() const {
    // As wide as the template, or as the menu bar when its titles need
    // more: none of them is hidden behind the bar's extension button.
    const auto units = widgets::DialogUnits::of(font());
    const QSize bar = menuBar_->sizeHint();
    // The template's 160 units cover only the area below the bar, so the bar's height is added. If
    // 200 units come to 350 pixels and the bar wants 420, the width is 420.
    return {std::max(units.x(200), bar.width()), units.y(160) + bar.height()};
}

// The result has its origin just under the menu bar. With a window 400 high and a bar of 22, 378
// is laid out, and a control at y 5 must be moved to 27 by the caller.
MenuWindowLayout CMenuMainDlg::currentLayout() const {
    const int menuHeight = menuBar_->sizeHint().height();
    return MenuWindowLayout::compute(
        width(), height() - menuHeight, bx_, by_, QFontMetrics(QApplication::font()).height(),
        options_.ShowBySubdirectory(), directoryBox_->sizeHint().height());
}

void CMenuMainDlg::layoutControls() {
    const int menuHeight = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, width(), menuHeight);
    const MenuWindowLayout layout = currentLayout();
    const QPoint below(0, menuHeight);
    toolBar_->setGeometry(layout.toolBar.translated(below));
    listFrame_->setGeometry(layout.listFrame.translated(below));
    markedTotals_->setGeometry(layout.markedTotals.translated(below));
    archiveTotals_->setGeometry(layout.archiveTotals.translated(below));
    list_->setGeometry(layout.list.translated(below));
    if (options_.ShowBySubdirectory()) {
        QRect box = layout.directoryBox.translated(below);
        // The box takes its own preferred height, whatever height the layout's rectangle has.
        box.setHeight(directoryBox_->sizeHint().height());
        directoryBox_->setGeometry(box);
        directoryBox_->show();
    } else {
        directoryBox_->hide();
    }
    for (size_t i = 0; i < tools_.size(); ++i) {
        tools_[i]->setGeometry(layout.tools[i].translated(below));
        // Buttons and panels overlap as siblings, so the buttons are raised and the two frames
        // lowered; otherwise a frame could cover what is meant to sit on it.
        tools_[i]->raise();
    }
    listFrame_->lower();
    toolBar_->lower();
}

// Indexes 0 and 1 are the END and OPEN rows of Tools. Only the buttons change; the matching menu
// items keep their state.
void CMenuMainDlg::setOpenAndEndEnabled(bool on) {
    tools_[0]->setEnabled(on);
    tools_[1]->setEnabled(on);
}

bool CMenuMainDlg::opensWindowMenu(const QWidget* target) const {
    return target == toolBar_ || target == markedTotals_ || target == archiveTotals_;
}

// Sets the commands for the archive about to be listed, judging its kind from the command line
// path alone. Pack is on only for an Lzh archive.
void CMenuMainDlg::beforeCommandLineListing() {
    const app::ArchiveKind kind = contents::ContentsList::KindOfPath(context_.commandLine);
    if (kind == app::ArchiveKind::Zip && !context_.door.zipAvailable()) {
        return; // refused before it is listed; nothing opens
    }
    contents::CommandStates opening;
    opening.unpack = opening.erase = opening.view = false;
    opening.pack = kind == app::ArchiveKind::Lzh;
    opening.selectAll = opening.sort = true;
    applyStates(MenuCommandStates::From(opening, kind));
}

void CMenuMainDlg::runCommand(int command) {
    switch (command) {
    case FileOpen:
        openCommand();
        break;
    case Exit:
        closeSequence();
        // Returns at once, skipping the focus step below, because the close sequence may have
        // ended the window.
        return;
    case Extract:
        extractCommand();
        break;
    case Pack:
        packCommand();
        break;
    case Delete:
        deleteCommand();
        break;
    case View:
        viewEntry();
        break;
    case SelectAll:
        selectAllCommand();
        break;
    case Sort:
        sortCommand();
        break;
    case RunByAssociation:
        runEntry();
        break;
    case Associations:
        associationsCommand();
        break;
    case OptionSettings:
        optionSettingsCommand();
        break;
    case HelpContents:
        helpContentsCommand();
        break;
    case HelpOnHelp:
        dialogs::HelpWindow::showUsingHelp();
        break;
    case VersionInformation:
        versionCommand();
        break;
    case AlwaysOnTop:
        // Minimised, the command toggles topmost and its mark; restored it
        // toggles only the mark, which the next minimise then follows.
        topChecked_ = !topChecked_;
        if (isMinimized()) {
            setTopmost(topChecked_);
        }
        setTopChecked(topChecked_);
        break;
    default:
        // An unknown command does nothing and leaves the focus where it was.
        return;
    }
    // A command can end the window while it runs, so the list gets the focus back only if the
    // window is still in use.
    if (!hasEnded()) {
        focusList();
    }
}

void CMenuMainDlg::runAccelerator(int index) {
    if (index < 0 || index >= int(AcceleratorCommands.size())) {
        return;
    }
    const int command = AcceleratorCommands[size_t(index)];
    // Open and the two dialogs always act; the others only while their item
    // is available (not greyed, not checked).
    const bool always = index == 0 || index == 7 || index == 8;
    const QAction* action = commandAction(command);
    if (always || (action && action->isEnabled() && !action->isChecked())) {
        runCommand(command);
    }
}

// --- contents::ContentsWindow

void CMenuMainDlg::setArchiveTotals(const QString& text) {
    archiveTotals_->setCaption(text);
}

void CMenuMainDlg::setMarkedTotals(const QString& text) {
    markedTotals_->setCaption(text);
}

void CMenuMainDlg::setCommandStates(const contents::CommandStates& states) {
    // Before the contents list exists there is no kind to ask for, and the states are read as for
    // an Lzh archive.
    applyStates(MenuCommandStates::From(states, contents_ ? contents_->ArchiveKind()
                                                          : app::ArchiveKind::Lzh));
}

// An empty optional means the command keeps its present state; only a held true or false is
// applied. For Extract, a held false greys both the menu item and the UNPACK button.
void CMenuMainDlg::applyStates(const MenuCommandStates& states) {
    const std::pair<int, const std::optional<bool>*> items[] = {
        {Extract, &states.unpack},
        {Pack, &states.pack},
        {Delete, &states.erase},
        {View, &states.view},
        {SelectAll, &states.selectAll},
        {Sort, &states.sort},
        {RunByAssociation, &states.runByAssociation}};
    for (const auto& [command, state] : items) {
        if (!*state) {
            continue;
        }
        // at() throws for a command missing from actions_, so every command in the table above
        // must have been added by createMenu.
        actions_.at(command)->setEnabled(**state);
        // RunByAssociation matches no row of Tools, so for it only the menu item changes.
        for (size_t i = 0; i < Tools.size(); ++i) {
            if (Tools[i].command == command) {
                tools_[i]->setEnabled(**state);
            }
        }
    }
}

} // namespace kiri::mainwnd
