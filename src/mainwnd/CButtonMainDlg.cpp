#include "mainwnd/CButtonMainDlg.h"

#include "contents/ContentsList.h"
#include "contents/ContentsListView.h"
#include "widgets/DialogUnits.h"
#include "widgets/Panel3D.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>

namespace kiri::mainwnd {

CButtonMainDlg::CButtonMainDlg(MainWindowContext context, QWidget* parent)
    : MainWindowBase(std::move(context), app::MainWindowKind::ButtonPanel, parent) {
    setObjectName(QStringLiteral("CButtonMainDlg"));
    setProperty("controlId", 101);
    const auto units = widgets::DialogUnits::of(font());
    createControls();
    createWindowMenu();
    resize(units.x(246), units.y(150));
}

CButtonMainDlg::~CButtonMainDlg() = default;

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

    createListControls();

    // The status panels and frames are not in the tab order.
    for (QWidget* panel :
         {static_cast<QWidget*>(markedTotals_), static_cast<QWidget*>(archiveTotals_),
          static_cast<QWidget*>(listFrame_), static_cast<QWidget*>(buttonFrame_)}) {
        panel->setFocusPolicy(Qt::NoFocus);
    }
    setTabOrder(list_, open_);
    for (size_t i = 1; i < buttons_.size(); ++i) {
        setTabOrder(buttons_[i - 1], buttons_[i]);
    }

    // The commands reach the operations once initialise() has made them.
    connect(open_, &QPushButton::clicked, this, &CButtonMainDlg::openCommand);
    connect(unpack_, &QPushButton::clicked, this, &CButtonMainDlg::extractCommand);
    connect(pack_, &QPushButton::clicked, this, &CButtonMainDlg::packCommand);
    connect(erase_, &QPushButton::clicked, this, &CButtonMainDlg::deleteCommand);
    connect(view_, &QPushButton::clicked, this, &CButtonMainDlg::viewEntry);
    connect(selAll_, &QPushButton::clicked, this, &CButtonMainDlg::selectAllCommand);
    connect(sort_, &QPushButton::clicked, this, &CButtonMainDlg::sortCommand);
    connect(end_, &QPushButton::clicked, this, &CButtonMainDlg::closeSequence);

    createWindowKeys();
}

void CButtonMainDlg::createWindowMenu() {
    windowMenu_ = new QMenu(this);
    windowMenu_->setObjectName(QStringLiteral("WindowMenu"));
    auto add = [this](int command, const QString& text) {
        QAction* action = windowMenu_->addAction(text);
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        return action;
    };
    windowMenu_->addSeparator();
    add(HelpContents, QStringLiteral("ヘルプ目次(&H)"));
    add(VersionInformation, QStringLiteral("バージョン情報(&A)"));
    add(Associations, QStringLiteral("関連付けを設定(&E)"));
    add(OptionSettings, QStringLiteral("オプション設定(&O)"));
    windowMenu_->addSeparator();
    topAction_ = add(AlwaysOnTop, QStringLiteral("常にトップ表示(&T)"));
    topAction_->setCheckable(true);
}

QSize CButtonMainDlg::startSize() {
    int width = settings_.ButtonW;
    int height = settings_.ButtonH;
    if (width <= 0 || height <= 0) {
        const bool small = QFontMetrics(QApplication::font()).height() < 16;
        width = small ? 380 : 498;
        height = small ? 256 : 328;
        settings_.ButtonW = qint16(width);
        settings_.ButtonH = qint16(height);
    }
    return {width, height};
}

ButtonPanelLayout CButtonMainDlg::currentLayout() const {
    return ButtonPanelLayout::compute(width(), height(), bx_, by_, options_.ShowBySubdirectory(),
                                      directoryBox_->sizeHint().height());
}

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
    buttonFrame_->lower();
    listFrame_->lower();
}

void CButtonMainDlg::setOpenAndEndEnabled(bool on) {
    open_->setEnabled(on);
    end_->setEnabled(on);
}

bool CButtonMainDlg::opensWindowMenu(const QWidget* target) const {
    bool allowed = target == buttonFrame_ || target == markedTotals_ || target == archiveTotals_;
    for (QPushButton* button : buttons_) {
        allowed = allowed || target == button;
    }
    return allowed;
}

void CButtonMainDlg::runCommand(int command) {
    switch (command) {
    case OptionSettings:
        optionSettingsCommand();
        break;
    case HelpContents:
        helpContentsCommand();
        break;
    case Associations:
        associationsCommand();
        break;
    case VersionInformation:
        versionCommand();
        break;
    case AlwaysOnTop:
        // Only the minimised window toggles; TopFlag stays as it is.
        if (isMinimized()) {
            topChecked_ = !topChecked_;
            setTopmost(topChecked_);
        }
        // The menu flips a checkable action by itself; the mark follows the
        // command's own state.
        setTopChecked(topChecked_);
        break;
    default:
        break;
    }
    focusList();
}

void CButtonMainDlg::runAccelerator(int index) {
    // Open, extract, pack, delete, view, mark all, sort: their buttons,
    // pressed only while enabled; then the two window menu commands.
    if (index >= 0 && index < 7) {
        QPushButton* button = buttons_[size_t(index)];
        if (button->isEnabled()) {
            button->click();
        }
    } else if (index == 7) {
        runCommand(Associations);
    } else if (index == 8) {
        runCommand(OptionSettings);
    }
}

// --- contents::ContentsWindow

void CButtonMainDlg::setArchiveTotals(const QString& text) {
    archiveTotals_->setCaption(text);
}

void CButtonMainDlg::setMarkedTotals(const QString& text) {
    markedTotals_->setCaption(text);
}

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

} // namespace kiri::mainwnd
