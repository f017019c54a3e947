#pragma once

#include "operations/OperationPrompts.h"

#include <QPointer>
#include <QWidget>

namespace kiri::operations {

// The operations' questions in the program: message boxes with the given
// icon, buttons and title, the overwrite, directory, file and update
// dialogs, and the progress and wait windows, all over the main window.
class MessageBoxPrompts : public OperationPrompts {
public:
    // `profilePath` is KIRI.INI, where the dialogs keep their histories.
    MessageBoxPrompts(QWidget* mainWindow, QString profilePath);

    MessageAnswer Message(const QString& text, const QString& title, MessageIcon icon,
                          MessageButtons buttons, bool beep) override;
    OverwriteDecision Ask(const OverwriteQuestion& question) override;
    std::optional<DirectoryChoice> ChooseExtractDirectory(const QString& initialDir,
                                                          bool xOption) override;
    std::optional<PackChoice> ChoosePackFiles(const QString& initialDir, bool dateOrder,
                                              bool xOption) override;
    std::optional<SaveChoice> ChooseSaveAs(const QString& initialDir) override;
    UpdateAnswer ConfirmUpdate(const QString& message) override;
    std::unique_ptr<ProgressWindow> OpenExtractProgress() override;
    std::unique_ptr<ProgressWindow> OpenPackProgress() override;
    std::unique_ptr<WaitWindow> OpenWaitWindow() override;

private:
    QPointer<QWidget> mainWindow_;
    QString profilePath_;
};

} // namespace kiri::operations
