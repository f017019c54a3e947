/*
 * Lets the user choose a directory by typing a path, opening list items, picking a volume or using
 * a history menu, and creates directories on request. These routes move state_ first, then take
 * CurrentDir from it and refresh the controls that show it. Messages and questions go through
 * questions_, so that another implementation can answer in place of the message boxes. OK stores
 * CurrentDir in the history and ends the dialog with 1; cancelling ends it with 0.
 */
#include "dialogs/CDirSelectDlg.h"

#include "dialogs/CDirListBox.h"
#include "dialogs/CDriveComboBox.h"
#include "dialogs/CMakeDirDlg.h"
#include "dialogs/DirSelectState.h"
#include "dialogs/HelpWindow.h"
#include "dialogs/VolumeList.h"
#include "widgets/DialogTemplate.h"
#include "widgets/MessageBox.h"
#include "widgets/Resources.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QShortcut>

namespace kiri::dialogs {
namespace {

const QString Title = QStringLiteral("ｷﾘｺ");

QString NotReadyText(const QString& root) {
    return QStringLiteral("ドライブ ") + root + QStringLiteral(" の準備ができていません");
}

// Template 108 in dialog units; the title is the mode's. Enter is ours
// (keyPressEvent), not a default button's.
constexpr widgets::ControlTemplate kControls[] = {
    {widgets::ControlKind::Label, nullptr, widgets::NoControlId, u"ディレクトリ(&D):", 6, 4, 140,
     10, widgets::BuddyOfNext},
    {widgets::ControlKind::Edit, "IDC_DIRPATH", 138, nullptr, 6, 14, 140, 12},
    {widgets::ControlKind::Custom, "IDC_DIRLIST", 112, nullptr, 6, 30, 140, 78, widgets::NoStyle,
     nullptr, &widgets::makeControl<CDirListBox>},
    {widgets::ControlKind::Label, nullptr, widgets::NoControlId, u"ドライブ(&V):", 6, 112, 140, 10,
     widgets::BuddyOfNext},
    {widgets::ControlKind::Custom, "IDC_DRIVE", 120, nullptr, 6, 122, 140, 14, widgets::NoStyle,
     nullptr, &widgets::makeControl<CDriveComboBox>},
    {widgets::ControlKind::PushButton, "IDCOK", 173, u"O K", 154, 14, 58, 15,
     widgets::NotAutoDefault},
    {widgets::ControlKind::PushButton, "IDCANCEL", 2, u"ｷｬﾝｾﾙ", 154, 33, 58, 15,
     widgets::NotAutoDefault},
    {widgets::ControlKind::PushButton, "IDC_MKDIR", 133, u"作成(&K)", 154, 52, 58, 15,
     widgets::NotAutoDefault},
    {widgets::ControlKind::PushButton, "IDC_COMMAND3D1", 154, u"ﾍﾙﾌﾟ(&H)", 154, 71, 58, 15,
     widgets::NotAutoDefault},
    {widgets::ControlKind::CheckBox, "IDC_CHECK3D1", 237, u"Xｵﾌﾟｼｮﾝ(&X)", 154, 96, 60, 12},
};
constexpr widgets::DialogTemplate kTemplate{"CDirSelectDlg", 108, nullptr, 218, 142, kControls};

} // namespace

void MessageBoxDirSelectQuestions::Tell(QWidget* parent, QMessageBox::Icon icon,
                                        const QString& title, const QString& text, bool beep) {
    if (beep) {
        QApplication::beep();
    }
    widgets::MessageBox::Run(parent, icon, title, text, QMessageBox::Ok);
}

bool MessageBoxDirSelectQuestions::AskYesNo(QWidget* parent, const QString& title,
                                            const QString& text) {
    widgets::MessageBox::Options options;
    // Yes is preset, so Enter agrees; an answer other than Yes counts as no.
    options.defaultButton = QMessageBox::Yes;
    return widgets::MessageBox::Run(parent, QMessageBox::Question, title, text,
                                    QMessageBox::Yes | QMessageBox::No,
                                    options) == QMessageBox::Yes;
}

bool MessageBoxDirSelectQuestions::RetryVolume(QWidget* parent, const QString& root) {
    return widgets::MessageBox::Run(parent, QMessageBox::Warning, QStringLiteral("ドライブ変更"),
                                    NotReadyText(root),
                                    QMessageBox::Retry | QMessageBox::Cancel) == QMessageBox::Retry;
}

std::optional<QString> MessageBoxDirSelectQuestions::AskDirectoryName(QWidget* parent) {
    CMakeDirDlg dialog(parent);
    // A cancelled dialog gives no value at all, which keeps it apart from a name that was
    // confirmed but is empty.
    if (dialog.exec() != 1) {
        return std::nullopt;
    }
    return dialog.Name;
}

CDirSelectDlg::CDirSelectDlg(int mode, const QString& initialDir, const QString& profilePath,
                             QWidget* parent, DirSelectQuestions* questions)
    : QDialog(parent), Mode(mode), InitialDir(initialDir), state_(0, initialDir),
      profilePath_(profilePath), questions_(questions) {
    widgets::PrepareResources();
    // A questions object passed in is only borrowed and must outlive the dialog; without one the
    // dialog makes and owns its own.
    if (!questions_) {
        ownQuestions_ = std::make_unique<MessageBoxDirSelectQuestions>();
        questions_ = ownQuestions_.get();
    }
    createControls();
    setWindowTitle(DirSelectState::caption(mode));
    // Read before createWindowMenu(), which builds its entries from history_.
    history_ = DirSelectState::readHistory(profilePath_);
    createWindowMenu();

    // An unusable start directory has already fallen back to the current one.
    CurrentDir = state_.currentDir();
    // The volumes must be in the box before selectVolumeOf() looks for the index of one.
    driveBox_->fill();
    pathEdit_->setText(CurrentDir);
    fillDirectoryList(false);
    selectVolumeOf(CurrentDir);
    pathEdit_->setFocus();
    pathEdit_->selectAll();
}

CDirSelectDlg::~CDirSelectDlg() = default;

void CDirSelectDlg::createControls() {
    const auto controls = widgets::TemplateControls::build(*this, kTemplate);
    pathEdit_ = controls.get<QLineEdit>("IDC_DIRPATH");
    // Lets eventFilter() see the path field lose the focus, which is when a typed path is applied.
    pathEdit_->installEventFilter(this);
    dirList_ = controls.get<CDirListBox>("IDC_DIRLIST");
    driveBox_ = controls.get<CDriveComboBox>("IDC_DRIVE");
    okButton_ = controls.get<QPushButton>("IDCOK");
    cancelButton_ = controls.get<QPushButton>("IDCANCEL");
    makeDirButton_ = controls.get<QPushButton>("IDC_MKDIR");
    helpButton_ = controls.get<QPushButton>("IDC_COMMAND3D1");
    xCheck_ = controls.get<QCheckBox>("IDC_CHECK3D1");

    connect(okButton_, &QPushButton::clicked, this, &CDirSelectDlg::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &CDirSelectDlg::reject);
    connect(makeDirButton_, &QPushButton::clicked, this, &CDirSelectDlg::MakeDirectory);
    connect(helpButton_, &QPushButton::clicked, this, &CDirSelectDlg::ShowHelp);
    // activated comes only from the user's choice, also when the item chosen is the current one;
    // ChooseVolume() ignores that case.
    connect(driveBox_, &QComboBox::activated, this, &CDirSelectDlg::ChooseVolume);
    connect(dirList_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OpenDirectory(dirList_->row(item)); });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &CDirSelectDlg::ShowHelp);
    // The window menu opens with Shift+F10 and the menu key wherever the focus is.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
        auto* menuKey = new QShortcut(keys, this);
        connect(menuKey, &QShortcut::activated, this, &CDirSelectDlg::popupWindowMenu);
    }
}

void CDirSelectDlg::createWindowMenu() {
    windowMenu_ = new QMenu(this);
    windowMenu_->setObjectName(QStringLiteral("WindowMenu"));
    windowMenu_->addSeparator();
    // Each entry only when every earlier one is set, as the history fills in order.
    for (int i = 0; i < history_.size() && !history_[i].isEmpty(); ++i) {
        // The first entry reads "&1 " and the directory, which makes the digit its access key.
        QAction* action = windowMenu_->addAction(QStringLiteral("&%1 ").arg(i + 1) + history_[i]);
        action->setData(FirstHistoryCommand + i);
        // i is captured by value, since the action fires long after the loop has ended.
        connect(action, &QAction::triggered, this, [this, i] { ChooseHistory(i); });
    }
}

// Opens the menu at the lower left corner of the focused control, or of the dialog when nothing
// has the focus, as a key press has no pointer position to go by.
void CDirSelectDlg::popupWindowMenu() {
    QWidget* focus = focusWidget() ? focusWidget() : this;
    windowMenu_->popup(focus->mapToGlobal(QPoint(0, focus->height())));
}

void CDirSelectDlg::showEvent(QShowEvent* event) {
    // XOption is read on showing, not in the constructor, so a caller can set it in between.
    // accept() writes the box back to it, and cancelling leaves it alone.
    xCheck_->setChecked(XOption != 0);
    QDialog::showEvent(event);
}

// CurrentDir is read back from state_ instead of being copied from dir, so the two agree whatever
// state_ makes of the path.
void CDirSelectDlg::setCurrent(const QString& dir) {
    state_.setCurrentDir(dir);
    CurrentDir = state_.currentDir();
}

void CDirSelectDlg::selectVolumeOf(const QString& dir) {
    // Keeps the box's signals back while it is set to match dir, so that this does not pass for a
    // choice of volume.
    const QSignalBlocker quiet(driveBox_);
    driveBox_->setCurrentIndex(driveBox_->indexOfRoot(VolumeList::rootOf(dir)));
}

// Rebuilds the list from state_, which must have moved already. selectCurrent marks the current
// directory's row; the routes that send the focus elsewhere pass false.
void CDirSelectDlg::fillDirectoryList(bool selectCurrent) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    dirList_->setUpdatesEnabled(false);
    const auto items = state_.directoryItems();
    dirList_->clear();
    // The depth and the items change together while updates are off; otherwise the new items could
    // be painted with the old pictures and indents.
    dirList_->setCurrentDirDepth(items.currentIndex);
    dirList_->addItems(items.items);
    dirList_->setUpdatesEnabled(true);
    if (selectCurrent) {
        dirList_->setCurrentRow(items.currentIndex);
    }
    QApplication::restoreOverrideCursor();
}

// Sorts the typed text into a kind and acts on it. Restore, PressOk, NotReady and NotADirectory
// return from the switch with CurrentDir as it was; Move and Missing go on to the refresh at the
// end.
void CDirSelectDlg::ApplyPathText(bool byEnter) {
    // The boxes and focus changes below can make the path field lose the focus, which leads
    // through eventFilter() back here; applying_ stops that second pass.
    if (applying_) {
        return;
    }
    // Puts applying_ back whichever way the method is left.
    const QScopedValueRollback guard(applying_, true);
    const DirSelectState::TypedPath typed = DirSelectState::classify(pathEdit_->text(), CurrentDir);
    switch (typed.kind) {
    case DirSelectState::TypedPath::Restore:
        pathEdit_->setText(CurrentDir);
        return;
    case DirSelectState::TypedPath::PressOk:
        // Only Enter presses OK; leaving the box with the same directory
        // written another way just shows it as it is.
        if (byEnter) {
            okButton_->click();
        } else {
            pathEdit_->setText(CurrentDir);
        }
        return;
    case DirSelectState::TypedPath::NotReady:
        questions_->Tell(this, QMessageBox::Warning, Title, NotReadyText(typed.root), false);
        // The refused path gives way to the current directory, selected whole so that the next
        // typing replaces it.
        pathEdit_->setText(CurrentDir);
        pathEdit_->setFocus();
        pathEdit_->selectAll();
        return;
    case DirSelectState::TypedPath::NotADirectory:
        questions_->Tell(this, QMessageBox::Information, Title,
                         QStringLiteral("'") + typed.path +
                             QStringLiteral("' はディレクトリではありません。"),
                         true);
        pathEdit_->setText(CurrentDir);
        pathEdit_->setFocus();
        pathEdit_->selectAll();
        return;
    case DirSelectState::TypedPath::Missing:
        // Declining, or failing to create the directory, leaves CurrentDir as it was; the refresh
        // after the switch then puts the old path back in the field.
        if (questions_->AskYesNo(this, Title,
                                 QStringLiteral("ｻﾌﾞﾃﾞｨﾚｸﾄﾘ '") + typed.path +
                                     QStringLiteral("' は存在しません。\n作成しますか？"))) {
            if (DirSelectState::createDirectory(typed.path)) {
                setCurrent(typed.path);
            } else {
                questions_->Tell(this, QMessageBox::Information, Title,
                                 QStringLiteral("ｻﾌﾞﾃﾞｨﾚｸﾄﾘを作成できません"), true);
            }
        }
        break;
    case DirSelectState::TypedPath::Move:
        setCurrent(typed.path);
        break;
    }
    pathEdit_->setText(CurrentDir);
    fillDirectoryList(false);
    selectVolumeOf(CurrentDir);
    // With the focus on OK, a second Enter confirms the directory just reached.
    okButton_->setFocus();
}

void CDirSelectDlg::MakeDirectory() {
    const std::optional<QString> name = questions_->AskDirectoryName(this);
    // No name means the name dialog was cancelled: nothing changes, and the focus is not moved to
    // OK.
    if (!name) {
        return;
    }
    // The new directory goes under CurrentDir and becomes the current one as soon as it exists.
    const QString path = DirSelectState::join(CurrentDir, *name);
    if (DirSelectState::createDirectory(path)) {
        setCurrent(path);
        pathEdit_->setText(CurrentDir);
        fillDirectoryList(false);
    } else {
        questions_->Tell(this, QMessageBox::Information, QStringLiteral("ディレクトリ作成"),
                         QStringLiteral("ディレクトリを作成できません"), true);
    }
    okButton_->setFocus();
}

void CDirSelectDlg::ChooseVolume(int index) {
    const QString root = driveBox_->rootAt(index);
    // Picking the volume already in use must not throw the user back from a deeper directory to
    // its root.
    if (root.isEmpty() || root == VolumeList::rootOf(CurrentDir)) {
        return;
    }
    // Asks again until the volume is ready or the user gives up.
    while (!VolumeList::isReady(root)) {
        if (!questions_->RetryVolume(this, root)) {
            // The box already shows the volume that was picked, so it is set back to the one of
            // CurrentDir.
            selectVolumeOf(CurrentDir);
            return;
        }
    }
    setCurrent(root);
    pathEdit_->setText(CurrentDir);
    fillDirectoryList(false);
}

void CDirSelectDlg::OpenDirectory(int row) {
    // state_ makes the move itself here, so CurrentDir is taken from it directly and setCurrent()
    // is not needed.
    if (!state_.openDirectoryItem(row)) {
        return;
    }
    CurrentDir = state_.currentDir();
    pathEdit_->setText(CurrentDir);
    // Filling the list drops its selection; selecting the opened directory's row lets the user go
    // on from there with the keyboard.
    fillDirectoryList(true);
}

void CDirSelectDlg::ChooseHistory(int number) {
    if (number < 0 || number >= history_.size() || history_[number].isEmpty()) {
        return;
    }
    const QString dir = history_[number];
    const QString root = VolumeList::rootOf(dir);
    while (!VolumeList::isReady(root)) {
        if (!questions_->RetryVolume(this, root)) {
            // Giving up leaves CurrentDir, the path field and the list untouched.
            selectVolumeOf(CurrentDir);
            return;
        }
    }
    // A directory removed since goes the way of a typed one: the offer to
    // create it, or the message that the name is not a directory.
    if (!QFileInfo(dir).isDir()) {
        pathEdit_->setText(dir);
        ApplyPathText();
        return;
    }
    // From here the directory is known to exist, so no question is needed before the move.
    setCurrent(dir);
    selectVolumeOf(CurrentDir);
    pathEdit_->setText(CurrentDir);
    fillDirectoryList(true);
}

void CDirSelectDlg::ShowHelp() {
    HelpWindow::showTopic(HelpTopic);
}

// The result is CurrentDir, not the text in the path field. A path typed but not yet applied gets
// in when the focus moves from the field to OK, since eventFilter() applies it before the click
// arrives here.
void CDirSelectDlg::accept() {
    DirSelectState::saveHistory(profilePath_, CurrentDir);
    XOption = xCheck_->isChecked() ? 1 : 0;
    QDialog::done(1);
}

// Neither the history nor XOption is written, so a cancelled dialog leaves both as they were.
// CurrentDir keeps the last directory visited.
void CDirSelectDlg::reject() {
    QDialog::done(0);
}

// Gives Enter a meaning for the control that has the focus, in place of QDialog's search for a
// default button. In the path field it applies the text, in the list it opens the current row, in
// the volume box it takes the shown volume.
void CDirSelectDlg::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    QWidget* focus = focusWidget();
    if (focus == driveBox_) {
        // Closed first, so that the open list is not left standing over a question from
        // ChooseVolume().
        driveBox_->hidePopup();
        ChooseVolume(driveBox_->currentIndex());
    } else if (focus == pathEdit_) {
        ApplyPathText();
    } else if (focus == dirList_) {
        OpenDirectory(dirList_->currentRow());
    } else if (focus == okButton_ || focus == cancelButton_ || focus == makeDirButton_ ||
               focus == helpButton_) {
        // The cast holds because the four members compared above are all push buttons.
        static_cast<QPushButton*>(focus)->click();
    }
    // Accepted for the other controls too, so Enter on the check box does nothing and does not
    // travel further.
    event->accept();
}

void CDirSelectDlg::contextMenuEvent(QContextMenuEvent* event) {
    // Opens at the pointer, unlike popupWindowMenu(), which goes by the focused control.
    windowMenu_->popup(event->globalPos());
    event->accept();
}

bool CDirSelectDlg::eventFilter(QObject* watched, QEvent* event) {
    // The visibility test keeps a dialog that is hidden, or being closed, from applying a
    // half-typed path.
    if (watched == pathEdit_ && event->type() == QEvent::FocusOut && isVisible()) {
        // Leaving the box for another control applies a changed path; a
        // message box or menu taking the focus does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // This leaves out ActiveWindowFocusReason and PopupFocusReason, which Qt gives when
        // another window or a popup menu takes over.
        const bool toControl = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                               reason == Qt::MouseFocusReason ||
                               reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
        if (toControl && pathEdit_->text() != CurrentDir) {
            // false keeps a mere change of focus from pressing OK.
            ApplyPathText(false);
        }
    }
    // The event goes on in either case, so the field still does its own work on losing the focus.
    return QDialog::eventFilter(watched, event);
}

} // namespace kiri::dialogs
