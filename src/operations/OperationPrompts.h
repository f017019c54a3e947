#pragma once

#include "operations/AskOverwrite.h"
#include "operations/ProgressWindow.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace kiri::operations {

enum class MessageIcon { None, Information, Warning, Question, Stop };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// The directory dialog's result in its extraction mode.
struct DirectoryChoice {
    QString Directory;
    bool XOption = false;
};

// The file dialog's result when files are chosen for packing.
struct PackChoice {
    QStringList Paths; // full paths, in the dialog's order
    QString CurrentDir;
    bool DateOrder = false;
    bool XOption = false;
    bool DeleteFlag = false;
    bool WholeDirFlag = false;
};

// The file dialog's result in its save-as mode.
struct SaveChoice {
    QString Path;
    QString CurrentDir;
    bool DateOrder = false;
};

// The update question for an edited copy: the answers of the confirmation
// dialog, numbered as its Answer member.
enum class UpdateAnswer : int { Yes = 0, All = 1, No = 2, Cancel = 3 };

// Everything the archive operations ask of the user or show to them. The
// program answers with message boxes and its dialogs (MessageBoxPrompts),
// tests with a script.
class OperationPrompts : public OverwriteAsker {
public:
    // A message box with the given text, title, icon and buttons, after the
    // standard beep when `beep` is set.
    virtual MessageAnswer Message(const QString& text, const QString& title, MessageIcon icon,
                                  MessageButtons buttons, bool beep) = 0;
    // The directory dialog in its extraction mode; nothing when cancelled.
    virtual std::optional<DirectoryChoice> ChooseExtractDirectory(const QString& initialDir,
                                                                  bool xOption) = 0;
    // The file dialog choosing files to pack; nothing when cancelled.
    virtual std::optional<PackChoice> ChoosePackFiles(const QString& initialDir, bool dateOrder,
                                                      bool xOption) = 0;
    // The file dialog in its save-as mode; nothing when cancelled.
    virtual std::optional<SaveChoice> ChooseSaveAs(const QString& initialDir) = 0;
    // The confirmation for one edited copy ("ファイル'…'が修正されています。").
    virtual UpdateAnswer ConfirmUpdate(const QString& message) = 0;

    virtual std::unique_ptr<ProgressWindow> OpenExtractProgress() = 0;
    virtual std::unique_ptr<ProgressWindow> OpenPackProgress() = 0;
    virtual std::unique_ptr<WaitWindow> OpenWaitWindow() = 0;
};

} // namespace kiri::operations
