/*
 * Builds the steps of a scenario as plain values and words them for failure messages. The
 * factories fill in the fields their kind needs and leave the rest at the defaults. Larger ones
 * are made from smaller ones: an entry click is a relabelled click, and the dialog helpers wrap
 * typing, keys and clicks in an answer. Nothing is carried out here, so a wrong name or path shows
 * up only when the step is run.
 */
#include "e2e/Step.h"

#include "mainwnd/CButtonMainDlg.h"

#include <QKeySequence>

namespace kiri::e2e {

QString Step::describe() const {
    switch (kind) {
    case Kind::Click:
        return QStringLiteral("click %1").arg(text);
    case Kind::RightClick:
        return QStringLiteral("right click %1").arg(text);
    case Kind::ClickEntry:
        return (twice ? QStringLiteral("double-click the entry %1")
                      : QStringLiteral("click the entry %1"))
            .arg(text);
    case Kind::Key:
        // Key codes and modifier flags use separate bits, so OR-ing them gives one combined key:
        // Key_A with ControlModifier reads "Ctrl+A".
        return QStringLiteral("key %1").arg(QKeySequence(key | int(modifiers)).toString());
    case Kind::Type:
        return QStringLiteral("type \"%1\"").arg(text);
    case Kind::Press:
        // Base 16 matches how the driver lists a box's buttons, so both can be compared:
        // QMessageBox::Ok gives 0x400.
        return QStringLiteral("press the box's button 0x%1").arg(int(button), 0, 16);
    case Kind::Answer:
        return box ? QStringLiteral("the box \"%1\"").arg(text)
                   : QStringLiteral("the dialog %1").arg(text);
    case Kind::Expect:
        return QStringLiteral("expect %1").arg(text);
    }
    return {};
}

Step Click(const QString& objectName, Qt::KeyboardModifiers modifiers) {
    Step step;
    step.kind = Step::Kind::Click;
    step.text = objectName;
    step.modifiers = modifiers;
    return step;
}

Step RightClick(const QString& objectName) {
    Step step;
    step.kind = Step::Kind::RightClick;
    step.text = objectName;
    return step;
}

Step ClickEntry(const QString& path, Qt::KeyboardModifiers modifiers) {
    Step step = Click(path, modifiers);
    step.kind = Step::Kind::ClickEntry;
    return step;
}

Step DoubleClickEntry(const QString& path) {
    Step step = ClickEntry(path);
    step.twice = true;
    return step;
}

Step Key(int key, Qt::KeyboardModifiers modifiers) {
    Step step;
    step.kind = Step::Kind::Key;
    step.key = key;
    step.modifiers = modifiers;
    return step;
}

Step Type(const QString& text) {
    Step step;
    step.kind = Step::Kind::Type;
    step.text = text;
    return step;
}

Step Press(QMessageBox::StandardButton button) {
    Step step;
    step.kind = Step::Kind::Press;
    step.button = button;
    return step;
}

Step Answer(const QString& dialog, Steps inDialog) {
    Step step;
    step.kind = Step::Kind::Answer;
    step.text = dialog;
    step.inDialog = std::move(inDialog);
    return step;
}

Step AnswerBox(const QString& textPart, QMessageBox::StandardButton button) {
    Step step = Answer(textPart, {Press(button)});
    // Switches the match from class or object name to a part of the message text.
    step.box = true;
    return step;
}

Step Expect(const QString& what, std::function<QString(mainwnd::CButtonMainDlg&)> check) {
    // A failed cast is returned as a failure text, so in another window the step fails without
    // `check` being called.
    return ExpectIn(what, [check = std::move(check)](mainwnd::MainWindowBase& window) {
        auto* buttons = qobject_cast<mainwnd::CButtonMainDlg*>(&window);
        return buttons ? check(*buttons) : QStringLiteral("the button-panel window is not running");
    });
}

Step ExpectIn(const QString& what, std::function<QString(mainwnd::MainWindowBase&)> check) {
    Step step;
    step.kind = Step::Kind::Expect;
    step.text = what;
    step.check = std::move(check);
    return step;
}

Step ChooseDirectory(const QString& path) {
    return Answer(QStringLiteral("CDirSelectDlg"),
                  {Type(path), Key(Qt::Key_Return), Key(Qt::Key_Return)});
}

Step ChooseFile(const QString& path) {
    return Answer(QStringLiteral("COpenFileDlg"), {Type(path), Click(QStringLiteral("IDOK"))});
}

} // namespace kiri::e2e
