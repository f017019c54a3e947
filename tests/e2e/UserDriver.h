#pragma once

#include "e2e/Step.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <deque>

class QWidget;
class QWindow;

namespace kiri::e2e {

// Drives the running program as a user does. Clicks and keys go in through
// the window system, so they reach only what a user could reach: the control
// under the mouse, the window with the keyboard focus, nothing that a modal
// dialog blocks. The answers written after an action wait for their dialog,
// which a short timer looks for among the modal windows while the action
// runs; any other dialog that comes is a failure and is closed.
class UserDriver {
public:
    // `root` stands for "@" in the steps' paths.
    UserDriver(mainwnd::MainWindowBase& window, QString root);

    // Runs the steps in order and stops after the first that went wrong.
    // Returns what went wrong; empty when every step went as written.
    QStringList run(const Steps& steps);

    // How long an answer waits for its dialog after its action.
    static constexpr int DialogTimeoutMs = 5000;

private:
    // One action with the answers armed for it; false when anything went wrong.
    bool runAction(const Step& step);
    bool act(const Step& step, QWidget* scope);
    bool click(const Step& step, QWidget* scope, Qt::MouseButton button);
    bool clickEntry(const Step& step);
    bool clickAt(QWidget* target, QPoint at, Qt::MouseButton button,
                 Qt::KeyboardModifiers modifiers);
    QWindow* focusWindow(const Step& step);
    bool key(const Step& step);
    bool type(const Step& step);
    bool press(const Step& step, QWidget* scope);
    bool expect(const Step& step);

    void poll();
    void answer(const Step& answer, const QPointer<QWidget>& dialog);
    bool waitForFocus(QWidget* dialog);
    static bool matches(const Step& answer, const QString& text, QWidget* modal);

    QString expand(const QString& text) const;
    bool fail(const QString& what);

    mainwnd::MainWindowBase& window_;
    QString root_;
    QStringList failures_;
    std::deque<const Step*> awaited_;
    QList<QPointer<QWidget>> answering_; // dialogs whose answer is under way
    QTimer poller_;
};

// A window as a failure message names it: its class, title and, for a
// message box, its text.
QString DescribeWindow(const QWidget* window);

} // namespace kiri::e2e
