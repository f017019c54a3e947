/*
 * Plays a scenario on the main window with synthesized mouse, key and input method events, and
 * collects what went wrong as text. run() hands each action to runAction() after queuing the
 * answers that follow it in awaited_. An action may block in a dialog's own event loop, so a timer
 * keeps calling poll(), which pairs the front answer with the dialog that appeared and schedules
 * answer() for it. answering_ holds the dialogs being answered, so that poll() leaves them alone.
 * The first action that adds a failure ends the run.
 */
#include "e2e/UserDriver.h"

#include "app/RunInputFilter.h"
#include "contents/ContentsList.h"
#include "contents/ContentsListModel.h"
#include "contents/ContentsListView.h"
#include "mainwnd/CButtonMainDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

namespace kiri::e2e {

namespace {

constexpr int PollIntervalMs = 5;
// Also limits how long expect() retries its check.
constexpr int FocusTimeoutMs = 3000;

// Ends a dialog the way its Esc would, so that the action waiting on it returns.
void closeDialog(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->reject();
    }
    // Covers windows that are no QDialog, and a dialog still visible after reject().
    if (window->isVisible()) {
        window->close();
    }
}

QString standardButtonsOf(const QMessageBox& box) {
    QStringList names;
    for (QAbstractButton* button : box.buttons()) {
        names << QStringLiteral("0x%1").arg(int(box.standardButton(button)), 0, 16);
    }
    return names.join(u' ');
}

} // namespace

QString DescribeWindow(const QWidget* window) {
    if (!window) {
        return QStringLiteral("no window");
    }
    // The class name is that of the actual object, with its namespace. A box may read: QMessageBox
    // "ask" titled "Pack" saying "Replace?"; without an object name the "ask" part drops out.
    QString text = QString::fromLatin1(window->metaObject()->className());
    if (!window->objectName().isEmpty()) {
        text += QStringLiteral(" \"%1\"").arg(window->objectName());
    }
    text += QStringLiteral(" titled \"%1\"").arg(window->windowTitle());
    if (const auto* box = qobject_cast<const QMessageBox*>(window)) {
        text += QStringLiteral(" saying \"%1\"").arg(box->text());
    }
    return text;
}

UserDriver::UserDriver(mainwnd::MainWindowBase& window, QString root)
    : window_(window), root_(std::move(root)) {
    // Only set up here; runAction() starts and stops it, so dialogs are watched only while an
    // action runs.
    poller_.setInterval(PollIntervalMs);
    QObject::connect(&poller_, &QTimer::timeout, [this] { poll(); });
}

QStringList UserDriver::run(const Steps& steps) {
    failures_.clear();
    // Typed keys go to whichever window has the focus, so no step starts before the main window
    // has it.
    if (!waitForFocus(&window_)) {
        return failures_;
    }
    std::size_t i = 0;
    while (i < steps.size()) {
        const Step& step = steps[i];
        // Only the first step can get here as an answer, because the loop below takes up the
        // answers behind every action.
        if (step.kind == Step::Kind::Answer) {
            fail(
                QStringLiteral("%1 is written before any step that opens it").arg(step.describe()));
            break;
        }
        // The answers written after an action are armed before it: the
        // action does not return until its dialogs are answered.
        std::size_t next = i + 1;
        while (next < steps.size() && steps[next].kind == Step::Kind::Answer) {
            // Pointers into `steps`, which must stay unchanged during the run. For Click, Answer,
            // Answer, Expect, the click is run with two answers queued and `i` moves from 0 to 3.
            awaited_.push_back(&steps[next++]);
        }
        if (!runAction(step)) {
            break;
        }
        i = next;
    }
    return failures_;
}

bool UserDriver::runAction(const Step& step) {
    // Success is judged by the failure count, not by what act() returns, since poll() and answer()
    // also record failures while the action runs.
    const qsizetype before = failures_.size();
    poller_.start();
    act(step, &window_);
    // An access key presses its button a moment later (animateClick), so
    // its dialogs may come after the key has gone in.
    if (!awaited_.empty()) {
        (void)QTest::qWaitFor(
            [&] { return failures_.size() > before || (awaited_.empty() && answering_.isEmpty()); },
            DialogTimeoutMs);
    }
    // Pending events get a turn while the timer still runs, so a dialog they open can still be
    // noticed.
    QCoreApplication::processEvents();
    poller_.stop();
    for (const Step* missing : awaited_) {
        fail(QStringLiteral("%1 awaited after \"%2\" did not appear within %3 ms")
                 .arg(missing->describe(), step.describe())
                 .arg(DialogTimeoutMs));
    }
    awaited_.clear();
    return failures_.size() == before;
}

// Returns false so that callers can record a failure and give up in one statement.
bool UserDriver::fail(const QString& what) {
    failures_ << what;
    return false;
}

QString UserDriver::expand(const QString& text) const {
    QString expanded = text;
    // With the root /tmp/a, "@/x" becomes "/tmp/a/x". The replacement works on a copy, as
    // replace() changes its string in place.
    return expanded.replace(QStringLiteral("@/"), root_ + u'/');
}

// `scope` is the main window, or the dialog being answered. Only click() and press() use it: keys
// and text follow the keyboard focus, and entry clicks and checks go to the main window.
bool UserDriver::act(const Step& step, QWidget* scope) {
    switch (step.kind) {
    case Step::Kind::Click:
        return click(step, scope, Qt::LeftButton);
    case Step::Kind::RightClick:
        return click(step, scope, Qt::RightButton);
    case Step::Kind::ClickEntry:
        return clickEntry(step);
    case Step::Kind::Key:
        return key(step);
    case Step::Kind::Type:
        return type(step);
    case Step::Kind::Press:
        return press(step, scope);
    case Step::Kind::Expect:
        return expect(step);
    // Answers are queued only from the top level of a scenario, so a nested one would never be
    // matched with a dialog.
    case Step::Kind::Answer:
        break;
    }
    return fail(QStringLiteral("%1 inside an answer: nest the answers one after another instead")
                    .arg(step.describe()));
}

bool UserDriver::click(const Step& step, QWidget* scope, Qt::MouseButton button) {
    // findChild() searches descendants only, so the scope's own name is compared first.
    QWidget* target =
        scope->objectName() == step.text ? scope : scope->findChild<QWidget*>(step.text);
    if (!target) {
        return fail(QStringLiteral("%1: %2 has no control of that name")
                        .arg(step.describe(), DescribeWindow(scope)));
    }
    // The click is sent to a point in the top-level window, so for a hidden control it would land
    // on whatever is shown there.
    if (!target->isVisible()) {
        return fail(QStringLiteral("%1: the control is hidden, a user cannot click it")
                        .arg(step.describe()));
    }
    if (!target->isEnabled()) {
        return fail(QStringLiteral("%1: the control is disabled").arg(step.describe()));
    }
    return clickAt(target, target->rect().center(), button, step.modifiers);
}

bool UserDriver::clickEntry(const Step& step) {
    contents::ContentsListView* list = window_.list();
    const auto& model = window_.contents().model();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.entryAt(row).Path() != step.text) {
            continue;
        }
        const QModelIndex index = model.index(row);
        // Must come before visualRect(), whose result depends on the scroll position; a line out
        // of view would be missed by the click.
        list->scrollTo(index);
        const QRect line = list->visualRect(index);
        // On the name at the start of the line, where a user points.
        const QPoint at(line.left() + qMin(12, line.width() / 2), line.center().y());
        if (step.twice) {
            QWidget* top = list->window();
            QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, step.modifiers,
                               list->viewport()->mapTo(top, at));
            return true;
        }
        return clickAt(list->viewport(), at, Qt::LeftButton, step.modifiers);
    }
    return fail(QStringLiteral("%1: the list shows no such entry").arg(step.describe()));
}

bool UserDriver::clickAt(QWidget* target, QPoint at, Qt::MouseButton button,
                         Qt::KeyboardModifiers modifiers) {
    QWidget* top = target->window();
    QWindow* window = top->windowHandle();
    // A widget has no window handle until its native window has been created.
    if (!window) {
        return fail(QStringLiteral("%1 has no window to click in").arg(DescribeWindow(top)));
    }
    // Sent to the top-level window, so Qt itself finds the widget under the point, as with a real
    // mouse.
    QTest::mouseClick(window, button, modifiers, target->mapTo(top, at));
    return true;
}

QWindow* UserDriver::focusWindow(const Step& step) {
    // The window system hands the focus over after a window comes or goes.
    if (!QTest::qWaitFor([] { return QGuiApplication::focusWindow() != nullptr; },
                         FocusTimeoutMs)) {
        fail(QStringLiteral("%1: no window has the keyboard focus").arg(step.describe()));
    }
    // A null result has already been recorded as a failure, so key() and type() just stop.
    return QGuiApplication::focusWindow();
}

bool UserDriver::key(const Step& step) {
    QWindow* focus = focusWindow(step);
    if (!focus) {
        return false;
    }
    QTest::keyClick(focus, Qt::Key(step.key), step.modifiers);
    return true;
}

bool UserDriver::type(const Step& step) {
    QWindow* focus = focusWindow(step);
    if (!focus) {
        return false;
    }
    const QString text = expand(step.text);
    for (const QChar c : text) {
        // ASCII goes in as key clicks: "a" (0x61) is typed, while "あ" (0x3042) takes the input
        // method path below.
        if (c.unicode() < 0x80) {
            QTest::keyClick(focus, char(c.unicode()));
            continue;
        }
        // Japanese comes through the input method, committed a character at a time.
        QObject* receiver = QGuiApplication::focusObject();
        // Looked up anew for each such character, since typing can move the focus.
        if (!receiver) {
            return fail(
                QStringLiteral("%1: no control has the keyboard focus").arg(step.describe()));
        }
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        // sendEvent() delivers before it returns, which keeps the characters in order and lets the
        // event live on the stack.
        QCoreApplication::sendEvent(receiver, &commit);
    }
    return true;
}

bool UserDriver::press(const Step& step, QWidget* scope) {
    auto* box = qobject_cast<QMessageBox*>(scope);
    if (!box) {
        return fail(
            QStringLiteral("%1: %2 is no message box").arg(step.describe(), DescribeWindow(scope)));
    }
    // Null when the box does not offer that button; the message then lists those it has.
    QAbstractButton* button = box->button(step.button);
    if (!button) {
        return fail(QStringLiteral("%1: %2 has only the buttons %3")
                        .arg(step.describe(), DescribeWindow(box), standardButtonsOf(*box)));
    }
    return clickAt(button, button->rect().center(), Qt::LeftButton, {});
}

bool UserDriver::expect(const Step& step) {
    // What the window system does (focus, mapping) may take a moment to show.
    QString wrong;
    const bool met = QTest::qWaitFor(
        [&] {
            // Called again and again until it returns an empty string or time runs out, so a check
            // must not change anything. `wrong` keeps the last complaint for the message.
            wrong = step.check(window_);
            return wrong.isEmpty();
        },
        FocusTimeoutMs);
    return met || fail(QStringLiteral("%1: %2").arg(step.describe(), wrong));
}

bool UserDriver::matches(const Step& answer, const QString& text, QWidget* modal) {
    if (answer.box) {
        const auto* box = qobject_cast<const QMessageBox*>(modal);
        return box && box->text().contains(text);
    }
    // The name includes the namespace, so "COpenFileDlg" also matches "a::COpenFileDlg"; the "::"
    // keeps it from matching "MyCOpenFileDlg".
    const QString className = QString::fromLatin1(modal->metaObject()->className());
    return className == text || className.endsWith(QStringLiteral("::") + text) ||
           modal->objectName() == text;
}

// A window that a library run opens for the user, modeless (the wait for
// another change of the archive).
static QWidget* ServedWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // An unset property converts to false, so ordinary windows are passed over.
        if (window->isVisible() &&
            window->property(app::RunInputFilter::ServedDuringRunsProperty).toBool()) {
            return window;
        }
    }
    return nullptr;
}

void UserDriver::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
        modal = ServedWindow();
    }
    if (!modal || modal == &window_ || !modal->isVisible()) {
        return;
    }
    // A dialog under an answer stays up for many ticks. One opened from within it is a different
    // widget and goes on to the matching below.
    for (const QPointer<QWidget>& busy : answering_) {
        if (busy == modal) {
            return;
        }
    }
    // Only the front answer is compared, so dialogs must appear in the order their answers are
    // written.
    if (!awaited_.empty() && matches(*awaited_.front(), expand(awaited_.front()->text), modal)) {
        const Step* next = awaited_.front();
        awaited_.pop_front();
        const QPointer<QWidget> dialog(modal);
        // Dequeued and marked before the answer starts; otherwise the next tick would report the
        // same dialog as unexpected.
        answering_.append(dialog);
        // Answered from the dialog's own loop, so that this timer keeps
        // looking while the answer opens a dialog of its own.
        QTimer::singleShot(0, modal, [this, next, dialog] { answer(*next, dialog); });
        return;
    }
    fail(awaited_.empty() ? QStringLiteral("%1 appeared, and no answer was written for it")
                                .arg(DescribeWindow(modal))
                          : QStringLiteral("%1 was awaited, but %2 appeared")
                                .arg(awaited_.front()->describe(), DescribeWindow(modal)));
    // The failure recorded above also ends the wait in runAction().
    closeDialog(modal);
}

void UserDriver::answer(const Step& answer, const QPointer<QWidget>& dialog) {
    if (dialog && waitForFocus(dialog)) {
        for (const Step& step : answer.inDialog) {
            // Checked before each step, because the one before may have closed and deleted the
            // dialog.
            if (!dialog || !act(step, dialog)) {
                break;
            }
        }
    }
    answering_.removeAll(dialog);
    // Entries of deleted dialogs have turned null. Left in, they would keep answering_ from
    // emptying and runAction() would wait out its whole timeout.
    answering_.removeAll(nullptr);
    // An answer has to end with its dialog gone, so its last step must be one that closes it.
    if (dialog && dialog->isVisible()) {
        fail(QStringLiteral("%1 stayed open after its answer").arg(DescribeWindow(dialog)));
        closeDialog(dialog);
    }
}

bool UserDriver::waitForFocus(QWidget* dialog) {
    const QPointer<QWidget> watched(dialog);
    const bool focused = QTest::qWaitFor(
        [&] { return !watched || QGuiApplication::focusWindow() == watched->windowHandle(); },
        FocusTimeoutMs);
    if (focused && watched) {
        return true;
    }
    return fail(QStringLiteral("%1 never took the keyboard focus (it is with %2)")
                    .arg(DescribeWindow(dialog), QGuiApplication::focusWindow()
                                                     ? QGuiApplication::focusWindow()->title()
                                                     : QStringLiteral("no window")));
}

} // namespace kiri::e2e
