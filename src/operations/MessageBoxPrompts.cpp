/*
 * Turns the operations' questions into modal dialogs and their results back into plain values.
 * Message boxes go through two mappings, from the operations' icons and buttons to Qt's, and the
 * pressed button is mapped back. The file and directory dialogs are filled from the arguments,
 * run, and read afterwards, with an empty optional standing for a cancelled choice. Nothing is
 * written to the settings here; the caller stores what it wants to keep from the returned choice.
 */
#include "operations/MessageBoxPrompts.h"

#include "dialogs/CDirSelectDlg.h"
#include "dialogs/COpenFileDlg.h"
#include "operations/CExtractProgressDlg.h"
#include "operations/COverwriteDlg.h"
#include "operations/CPackProgressDlg.h"
#include "operations/CUpdateConfirmDlg.h"
#include "operations/CWaitDlg.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace kiri::operations {

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Stop:
        return QMessageBox::Critical;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons boxButtons(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

} // namespace

// The main window is held through a QPointer, which becomes null when the widget is destroyed, so
// a later dialog gets a null parent and not a dangling one.
MessageBoxPrompts::MessageBoxPrompts(QWidget* mainWindow, QString profilePath)
    : mainWindow_(mainWindow), profilePath_(std::move(profilePath)) {
}

MessageAnswer MessageBoxPrompts::Message(const QString& text, const QString& title,
                                         MessageIcon icon, MessageButtons buttons, bool beep) {
    // The beep comes before Run, which returns only once the box has its answer.
    if (beep) {
        QApplication::beep();
    }
    switch (
        widgets::MessageBox::Run(mainWindow_, boxIcon(icon), title, text, boxButtons(buttons))) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    default:
        break;
    }
    // A box closed without a button: a Yes/No box cannot be, an OK box
    // closed by Esc or its title bar still says OK.
    if (buttons == MessageButtons::YesNo) {
        return MessageAnswer::No;
    }
    // Boxes that have a Cancel button, OkCancel and YesNoCancel, answer Cancel here.
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

OverwriteDecision MessageBoxPrompts::Ask(const OverwriteQuestion& question) {
    return COverwriteDlg::Run(mainWindow_, question);
}

std::optional<DirectoryChoice> MessageBoxPrompts::ChooseExtractDirectory(const QString& initialDir,
                                                                         bool xOption) {
    dialogs::CDirSelectDlg dialog(dialogs::CDirSelectDlg::ExtractTarget, initialDir, profilePath_,
                                  mainWindow_);
    // The dialog keeps the option as an int, so it is converted on the way in and compared with
    // zero on the way out.
    dialog.XOption = xOption ? 1 : 0;
    // Any result but 1 counts as cancelled, and the directory and option left in the dialog are
    // dropped.
    if (dialog.exec() != 1) {
        return std::nullopt;
    }
    return DirectoryChoice{dialog.CurrentDir, dialog.XOption != 0};
}

std::optional<PackChoice> MessageBoxPrompts::ChoosePackFiles(const QString& initialDir,
                                                             bool dateOrder, bool xOption) {
    dialogs::COpenFileDlg dialog(dialogs::COpenFileDlg::PackFiles, initialDir, profilePath_,
                                 mainWindow_);
    // The options are set before exec so that the dialog opens with them; the getters below then
    // read what the user left.
    dialog.setDateOrder(dateOrder);
    dialog.setXOption(xOption);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return PackChoice{dialog.selectedPaths(), dialog.currentDir(), dialog.dateOrder(),
                      dialog.xOption(),       dialog.deleteFlag(), dialog.wholeDirFlag()};
}

std::optional<SaveChoice> MessageBoxPrompts::ChooseSaveAs(const QString& initialDir) {
    dialogs::COpenFileDlg dialog(dialogs::COpenFileDlg::SaveAs, initialDir, profilePath_,
                                 mainWindow_);
    // An accepted dialog without a path is treated as cancelled, which also keeps first() from
    // being called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedPaths().isEmpty()) {
        return std::nullopt;
    }
    return SaveChoice{dialog.selectedPaths().first(), dialog.currentDir(), dialog.dateOrder()};
}

UpdateAnswer MessageBoxPrompts::ConfirmUpdate(const QString& message) {
    const int answer = CUpdateConfirmDlg::Run(mainWindow_, message);
    // The cast relies on the dialog numbering its answers as UpdateAnswer does: 2 becomes No,
    // while -1 or 4 is out of range and becomes Cancel, so an odd result never means consent.
    return answer >= 0 && answer <= 3 ? UpdateAnswer(answer) : UpdateAnswer::Cancel;
}

std::unique_ptr<ProgressWindow> MessageBoxPrompts::OpenExtractProgress() {
    // The caller owns the window and closes it by letting go of the pointer.
    return std::make_unique<CExtractProgressDlg>(mainWindow_);
}

std::unique_ptr<ProgressWindow> MessageBoxPrompts::OpenPackProgress() {
    return std::make_unique<CPackProgressDlg>(mainWindow_);
}

std::unique_ptr<WaitWindow> MessageBoxPrompts::OpenWaitWindow() {
    return std::make_unique<CWaitDlg>(mainWindow_);
}

} // namespace kiri::operations
