/*
 * Runs a file chooser whose directory, pattern, sort order and history rules live in an
 * OpenFileState, while the dialog shows that state and passes user actions to it. A handler first
 * changes the state, then refills the views that depend on it and puts the pattern or the selected
 * names in the name box. OK hands the text of the name box to the state, which decides whether it
 * is a new pattern or a final choice. Questions go through an exchangeable interface, so the flow
 * can run without message boxes.
 */
#include "dialogs/COpenFileDlg.h"

#include "app/CommandPath.h"
#include "dialogs/CDirListBox.h"
#include "dialogs/CDriveComboBox.h"
#include "dialogs/HelpWindow.h"
#include "dialogs/VolumeList.h"
#include "widgets/DialogTemplate.h"
#include "widgets/MessageBox.h"
#include "widgets/Panel3D.h"
#include "widgets/Resources.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>

namespace kiri::dialogs {
namespace {

// Template 103 in dialog units; the title is the mode's. The push buttons are
// not auto-default: Enter is ours (keyPressEvent).
constexpr widgets::ControlTemplate kControls[] = {
    {widgets::ControlKind::Label, nullptr, widgets::NoControlId, u"ファイル名(&N):", 6, 4, 120, 10,
     widgets::BuddyOfNext},
    {widgets::ControlKind::Edit, "IDC_FILENAME", 110, nullptr, 6, 14, 120, 12},
    {widgets::ControlKind::List, "IDC_FILELIST", 124, nullptr, 6, 30, 120, 98},
    {widgets::ControlKind::Label, nullptr, widgets::NoControlId, u"ディレクトリ:", 132, 4, 90, 10},
    {widgets::ControlKind::Panel, "IDC_DIRNAME", 118, nullptr, 132, 14, 92, 12, widgets::AlignLeft},
    {widgets::ControlKind::Custom, "IDC_DIRLIST", 112, nullptr, 132, 30, 92, 98, widgets::NoStyle,
     nullptr, &widgets::makeControl<CDirListBox>},
    {widgets::ControlKind::Label, nullptr, widgets::NoControlId, u"ファイルの種類(&Y):", 6, 132,
     120, 10, widgets::BuddyOfNext},
    {widgets::ControlKind::Combo, "IDC_FILETYPE", 126, nullptr, 6, 142, 120, 14},
    {widgets::ControlKind::Label, nullptr, widgets::NoControlId, u"ドライブ(&V):", 132, 132, 92, 10,
     widgets::BuddyOfNext},
    {widgets::ControlKind::Custom, "IDC_DRIVE", 120, nullptr, 132, 142, 92, 14, widgets::NoStyle,
     nullptr, &widgets::makeControl<CDriveComboBox>},
    {widgets::ControlKind::PushButton, "IDOK", 1, u"O K", 232, 14, 52, 15, widgets::NotAutoDefault},
    {widgets::ControlKind::PushButton, "IDCANCEL", 2, u"ｷｬﾝｾﾙ", 232, 33, 52, 15,
     widgets::NotAutoDefault},
    {widgets::ControlKind::PushButton, "IDC_COMMAND3D1", 150, u"ﾍﾙﾌﾟ(&H)", 232, 52, 52, 15,
     widgets::NotAutoDefault},
    {widgets::ControlKind::CheckBox, "IDC_CHECKNEW", 116, u"日付順(&T)", 232, 76, 58, 12},
    {widgets::ControlKind::CheckBox, "IDC_CHECK3D1", 237, u"Xｵﾌﾟｼｮﾝ(&X)", 232, 92, 58, 12},
    {widgets::ControlKind::PushButton, "IDC_COMMAND3D2", 155, u"ｻﾌﾞDir(&S)", 232, 110, 52, 15,
     widgets::Hidden},
    {widgets::ControlKind::CheckBox, "IDC_CHECKDEL", 117, u"削  除(&K)", 232, 128, 58, 12,
     widgets::Hidden},
};
constexpr widgets::DialogTemplate kTemplate{"COpenFileDlg", 103, nullptr, 292, 162, kControls};

} // namespace

// Beeps before the box opens; any answer other than Yes counts as a refusal, so the file is kept.
bool MessageBoxFileQuestions::confirmOverwrite(QWidget* parent, const QString& text) {
    QApplication::beep();
    return widgets::MessageBox::Run(parent, QMessageBox::Warning,
                                    QStringLiteral("名前を付けて保存"), text,
                                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool MessageBoxFileQuestions::retryVolume(QWidget* parent, const QString& root) {
    const QString text =
        QStringLiteral("ドライブ ") + root + QStringLiteral(" の準備ができていません");
    return widgets::MessageBox::Run(parent, QMessageBox::Warning, QStringLiteral("ドライブ変更"),
                                    text,
                                    QMessageBox::Retry | QMessageBox::Cancel) == QMessageBox::Retry;
}

COpenFileDlg::COpenFileDlg(int mode, const QString& initialDir, const QString& profilePath,
                           QWidget* parent, FileDialogQuestions* questions)
    : QDialog(parent), state_(mode, initialDir), profilePath_(profilePath), questions_(questions) {
    widgets::PrepareResources();
    // Questions passed by the caller are not owned and must outlive the dialog. Without them the
    // dialog creates and owns the message box version, and questions_ points to it.
    if (!questions_) {
        ownQuestions_ = std::make_unique<MessageBoxFileQuestions>();
        questions_ = ownQuestions_.get();
    }
    createControls();
    setWindowTitle(OpenFileState::caption(mode));
    // The history is read before the window menu is built, because the menu makes its entries from
    // history_ once and is not rebuilt.
    history_ = OpenFileState::readHistory(profilePath_);
    createWindowMenu();

    typeBox_->addItems(OpenFileState::fileTypes(mode));
    typeBox_->setCurrentIndex(0);
    nameEdit_->setText(OpenFileState::initialEditText(mode));
    // The drive box needs its volumes before selectVolumeOf below, which searches them for the
    // root of the current directory.
    driveBox_->fill();
    showCurrentDir();
    fillDirectoryList(false);
    selectVolumeOf(state_.currentDir());
    fillFileList();

    // Only packing uses these three controls. In SaveAs the file list is disabled as well, so
    // existing names are visible but cannot be picked.
    const bool packing = mode == PackFiles;
    xCheck_->setEnabled(packing);
    subDirButton_->setEnabled(packing);
    deleteCheck_->setEnabled(packing);
    fileList_->setEnabled(mode != SaveAs);
    nameEdit_->selectAll();
    nameEdit_->setFocus();
}

COpenFileDlg::~COpenFileDlg() = default;

void COpenFileDlg::createControls() {
    const auto controls = widgets::TemplateControls::build(*this, kTemplate);
    nameEdit_ = controls.get<QLineEdit>("IDC_FILENAME");
    fileList_ = controls.get<QListWidget>("IDC_FILELIST");
    fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dirName_ = controls.get<widgets::Panel3D>("IDC_DIRNAME");
    dirList_ = controls.get<CDirListBox>("IDC_DIRLIST");
    typeBox_ = controls.get<QComboBox>("IDC_FILETYPE");
    driveBox_ = controls.get<CDriveComboBox>("IDC_DRIVE");
    okButton_ = controls.get<QPushButton>("IDOK");
    cancelButton_ = controls.get<QPushButton>("IDCANCEL");
    helpButton_ = controls.get<QPushButton>("IDC_COMMAND3D1");
    dateCheck_ = controls.get<QCheckBox>("IDC_CHECKNEW");
    xCheck_ = controls.get<QCheckBox>("IDC_CHECK3D1");
    subDirButton_ = controls.get<QPushButton>("IDC_COMMAND3D2");
    deleteCheck_ = controls.get<QCheckBox>("IDC_CHECKDEL");

    connect(okButton_, &QPushButton::clicked, this, &COpenFileDlg::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &COpenFileDlg::reject);
    connect(helpButton_, &QPushButton::clicked, this,
            [] { HelpWindow::showTopic(HelpWindow::FileSelectionTopic); });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this,
            [] { HelpWindow::showTopic(HelpWindow::FileSelectionTopic); });
    // The menu opens at the top left corner of the focused control, or of the dialog itself when
    // nothing has the focus.
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] {
        QWidget* focus = focusWidget() ? focusWidget() : this;
        windowMenu_->popup(focus->mapToGlobal(QPoint(0, 0)));
    });
    // The activated signal comes only from a choice by the user, so setting an index in code does
    // not run these handlers.
    connect(driveBox_, &QComboBox::activated, this, &COpenFileDlg::chooseVolume);
    connect(typeBox_, &QComboBox::activated, this, &COpenFileDlg::chooseType);
    connect(dirList_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { openDirectory(dirList_->row(item)); });
    connect(fileList_, &QListWidget::itemSelectionChanged, this,
            &COpenFileDlg::onFileSelectionChanged);
    connect(fileList_, &QListWidget::itemDoubleClicked, this, &COpenFileDlg::onFileDoubleClicked);
    // Uses clicked, which setChecked does not emit; setDateOrder can therefore tick the box
    // without filling the list a second time from here.
    connect(dateCheck_, &QCheckBox::clicked, this, [this](bool on) {
        state_.setDateOrder(on);
        fillFileList();
        nameEdit_->setText(state_.filePattern());
        nameEdit_->setFocus();
        nameEdit_->selectAll();
    });
}

void COpenFileDlg::createWindowMenu() {
    windowMenu_ = new QMenu(this);
    windowMenu_->setObjectName(QStringLiteral("WindowMenu"));
    windowMenu_->addSeparator();
    // Each entry only when every earlier one is set, as the history fills in order.
    for (int i = 0; i < history_.size() && !history_[i].isEmpty(); ++i) {
        // The label counts from 1 and the digit is the mnemonic, while the command data and
        // chooseHistory count from 0. The first entry shows 1, carries 61435 and calls
        // chooseHistory(0); the fourth shows 4 and carries 61438.
        QAction* action = windowMenu_->addAction(QStringLiteral("&%1 ").arg(i + 1) + history_[i]);
        action->setData(FirstHistoryCommand + i);
        connect(action, &QAction::triggered, this, [this, i] { chooseHistory(i); });
    }
}

void COpenFileDlg::setDateOrder(bool on) {
    state_.setDateOrder(on);
    dateCheck_->setChecked(on);
    fillFileList();
}

void COpenFileDlg::setXOption(bool on) {
    xCheck_->setChecked(on);
}

bool COpenFileDlg::xOption() const {
    return xCheck_->isChecked();
}

bool COpenFileDlg::deleteFlag() const {
    return deleteCheck_->isChecked();
}

QString COpenFileDlg::selection() const {
    QString text;
    // No separator is added here, because each converted path already ends with its blank.
    for (const QString& path : selectedPaths_) {
        text += contents::CommandArgument(path);
    }
    return text;
}

void COpenFileDlg::showCurrentDir() {
    dirName_->setCaption(state_.currentDir());
}

// Only moves the marker in the drive box; signals are blocked so that listeners do not take it for
// a change of volume. When no listed volume has this root, the index becomes -1 and the box shows
// no choice.
void COpenFileDlg::selectVolumeOf(const QString& dir) {
    const QSignalBlocker quiet(driveBox_);
    driveBox_->setCurrentIndex(driveBox_->indexOfRoot(VolumeList::rootOf(dir)));
}

// Shows the files the state reports for its directory, pattern and order, so the state must be up
// to date before the call. Override cursors stack, so each one set needs exactly one restore.
void COpenFileDlg::fillFileList() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    fileList_->setUpdatesEnabled(false);
    {
        // Blocked while refilling so that onFileSelectionChanged cannot run and replace the text
        // in the name box. The inner scope ends the block before painting is switched on again.
        const QSignalBlocker quiet(fileList_);
        fileList_->clear();
        QStringList names;
        for (const auto& file : state_.files()) {
            names << file.name;
        }
        fileList_->addItems(names);
    }
    fileList_->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

// With `selectCurrent` the row of the current directory is selected after the refill, which keeps
// keyboard use going after a directory was opened from this list. The other callers leave the list
// without a selection.
void COpenFileDlg::fillDirectoryList(bool selectCurrent) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    dirList_->setUpdatesEnabled(false);
    const auto items = state_.directoryItems();
    dirList_->clear();
    dirList_->setCurrentDirDepth(items.currentIndex);
    dirList_->addItems(items.items);
    dirList_->setUpdatesEnabled(true);
    if (selectCurrent) {
        dirList_->setCurrentRow(items.currentIndex);
    }
    QApplication::restoreOverrideCursor();
}

// Moves to the root of another volume. An index out of range yields an empty root and is ignored.
// Choosing the volume already in use is ignored too, so a current directory deep inside it is not
// reset to the root.
void COpenFileDlg::chooseVolume(int index) {
    const QString root = driveBox_->rootAt(index);
    if (root.isEmpty() || root == VolumeList::rootOf(state_.currentDir())) {
        return;
    }
    // Asks again until the volume is ready or the user gives up. By then the box already shows the
    // new volume, so giving up sets it back to the one still in use; the state has not been
    // touched.
    while (!VolumeList::isReady(root)) {
        if (!questions_->retryVolume(this, root)) {
            selectVolumeOf(state_.currentDir());
            return;
        }
    }
    state_.setCurrentDir(root);
    showCurrentDir();
    fillDirectoryList(false);
    fillFileList();
    // The pattern replaces whatever the name box held, so a file name from the previous directory
    // does not stay behind.
    nameEdit_->setText(state_.filePattern());
}

void COpenFileDlg::chooseType(int index) {
    // A combo box without a current item reports -1, which keyPressEvent can pass on.
    if (index < 0) {
        return;
    }
    state_.setFilePattern(OpenFileState::patternOfType(typeBox_->itemText(index)));
    fillFileList();
    nameEdit_->setText(state_.filePattern());
}

void COpenFileDlg::openDirectory(int row) {
    // The state decides whether the row can be opened; on refusal the lists and the name box stay
    // as they are. The row may be -1 when Enter is pressed with no current item.
    if (!state_.openDirectoryItem(row)) {
        return;
    }
    showCurrentDir();
    fillFileList();
    fillDirectoryList(true);
    nameEdit_->setText(state_.filePattern());
}

// `number` counts from 0. The directory changes only once the checks below have passed, so giving
// up leaves the dialog where it was.
void COpenFileDlg::chooseHistory(int number) {
    if (number < 0 || number >= history_.size() || history_[number].isEmpty()) {
        return;
    }
    const QString dir = history_[number];
    const QString root = VolumeList::rootOf(dir);
    // A ready volume is not enough, the directory must exist too. If it was removed, the same
    // retry question appears and names the volume's root.
    while (!VolumeList::isReady(root) || !QFileInfo(dir).isDir()) {
        if (!questions_->retryVolume(this, root)) {
            selectVolumeOf(state_.currentDir());
            return;
        }
    }
    state_.setCurrentDir(dir);
    selectVolumeOf(dir);
    showCurrentDir();
    fillFileList();
    fillDirectoryList(false);
    nameEdit_->setText(state_.filePattern());
    nameEdit_->setFocus();
}

void COpenFileDlg::onFileSelectionChanged() {
    QStringList names;
    // Walks the rows from top to bottom, so the names appear in list order whatever the order in
    // which they were selected.
    for (int row = 0; row < fileList_->count(); ++row) {
        if (fileList_->item(row)->isSelected()) {
            names << fileList_->item(row)->text();
        }
    }
    nameEdit_->setText(state_.selectionText(names));
}

void COpenFileDlg::onFileDoubleClicked() {
    const QString text = nameEdit_->text();
    // A leading asterisk means the box still holds a pattern and no file name, so there is nothing
    // to accept.
    if (text.startsWith(u'*')) {
        return;
    }
    // No overwrite question is needed on this path: the list is disabled in SaveAs, so a double
    // click cannot reach it in that mode.
    const auto result = state_.ok(text);
    if (result.kind != OpenFileState::OkResult::Accept) {
        return;
    }
    selectedPaths_ = result.paths;
    finish();
    QDialog::done(1);
}

void COpenFileDlg::accept() {
    QWidget* focus = focusWidget();
    // With the focus in one of these boxes OK does not end the dialog; keyPressEvent gives Enter
    // its own meaning there, opening a directory or applying a type or volume.
    if (focus == dirList_ || focus == typeBox_ || focus == driveBox_) {
        return;
    }
    const auto result = state_.ok(nameEdit_->text());
    // A typed pattern becomes the new filter: the list is refilled and the dialog stays open. The
    // trimmed text is stored, though the box keeps what was typed.
    if (result.kind == OpenFileState::OkResult::NewPattern) {
        state_.setFilePattern(nameEdit_->text().trimmed());
        fillFileList();
        return;
    }
    // Results that are neither a pattern nor an acceptance leave the dialog open without a
    // message.
    if (result.kind != OpenFileState::OkResult::Accept) {
        return;
    }
    // Only the first path is tested, and the state must deliver at least one with Accept.
    // Declining the question returns to the dialog with nothing stored, so another name can be
    // typed.
    if (state_.mode() == SaveAs && QFileInfo::exists(result.paths.first())) {
        const QString text = contents::CommandArgument(result.paths.first()) +
                             QStringLiteral("\n同名ファイルがあります。\n上書きしますか？");
        if (!questions_->confirmOverwrite(this, text)) {
            return;
        }
    }
    selectedPaths_ = result.paths;
    finish();
    QDialog::done(1);
}

// Called on both accepting paths before the dialog ends; a cancelled dialog does not write the
// history.
void COpenFileDlg::finish() {
    state_.saveHistory(profilePath_);
}

void COpenFileDlg::reject() {
    // An empty selection and result 0 tell the caller that nothing was chosen. The current
    // directory is not rolled back, so currentDir still reports the last one visited.
    selectedPaths_.clear();
    QDialog::done(0);
}

// Enter acts on the focused control instead of pressing a default button. Other keys, Escape among
// them, go to QDialog, which turns Escape into reject.
void COpenFileDlg::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    QWidget* focus = focusWidget();
    if (focus == dirList_) {
        openDirectory(dirList_->currentRow());
    } else if (focus == typeBox_) {
        // The popup is closed and the handler called directly with the current index, since no
        // activated signal comes from this path.
        typeBox_->hidePopup();
        chooseType(typeBox_->currentIndex());
    } else if (focus == driveBox_) {
        // Closed first, because chooseVolume may open the retry question.
        driveBox_->hidePopup();
        chooseVolume(driveBox_->currentIndex());
    } else if (focus == cancelButton_) {
        reject();
    } else if (focus == helpButton_) {
        HelpWindow::showTopic(HelpWindow::FileSelectionTopic);
    } else if (focus == okButton_) {
        accept();
    }
    // Marks Enter as handled, so it does not travel on to a parent widget.
    event->accept();
}

void COpenFileDlg::contextMenuEvent(QContextMenuEvent* event) {
    // The call returns at once; a chosen entry arrives later through its triggered signal.
    windowMenu_->popup(event->globalPos());
    event->accept();
}

} // namespace kiri::dialogs
