#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace kiri::mainwnd {
class CButtonMainDlg;
class MainWindowBase;
} // namespace kiri::mainwnd

namespace kiri::e2e {

// One thing a user does, or a dialog they answer. Outside an answer the
// step acts on the main window; inside one, on the dialog being answered.
// A path written "@/x" is x below the scenario's own directory.
struct Step {
    enum class Kind {
        Click,      // a left click on the control named `text` (its objectName)
        RightClick, // a right click on it
        ClickEntry, // a click on the list line of the entry whose path is `text`
        Key,        // `key` with `modifiers`, to the window that has the keyboard focus
        Type,       // `text` typed into the focused control
        Press,      // the standard button `button` of the message box answered
        Answer,     // the dialog `text` (class or objectName), or with `box` the
                    // message box whose text contains `text`, answered by `inDialog`
        Expect,     // `check` returns what is wrong, or nothing
    };

    Kind kind = Kind::Click;
    QString text;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QMessageBox::StandardButton button = QMessageBox::NoButton;
    bool box = false;
    std::vector<Step> inDialog;
    std::function<QString(mainwnd::MainWindowBase&)> check;
    bool twice = false; // ClickEntry: a double click

    // What the step is, for the failure messages.
    QString describe() const;
};

using Steps = std::vector<Step>;

Step Click(const QString& objectName, Qt::KeyboardModifiers modifiers = {});
Step RightClick(const QString& objectName);
Step ClickEntry(const QString& path, Qt::KeyboardModifiers modifiers = {});
Step DoubleClickEntry(const QString& path);
Step Key(int key, Qt::KeyboardModifiers modifiers = {});
Step Type(const QString& text);
Step Press(QMessageBox::StandardButton button);
Step Answer(const QString& dialog, Steps inDialog);
// The message box whose text contains `textPart`, answered with `button`.
Step AnswerBox(const QString& textPart, QMessageBox::StandardButton button);
// A check of the button-panel window (it fails in the menu window) ...
Step Expect(const QString& what, std::function<QString(mainwnd::CButtonMainDlg&)> check);
// ... and one of either window.
Step ExpectIn(const QString& what, std::function<QString(mainwnd::MainWindowBase&)> check);

// The directory dialog: the path typed, Enter to go there, Enter on OK.
Step ChooseDirectory(const QString& path);
// A file dialog (open, pack or save as): the name typed, then O K (Enter
// in its name box does nothing).
Step ChooseFile(const QString& path);

} // namespace kiri::e2e
