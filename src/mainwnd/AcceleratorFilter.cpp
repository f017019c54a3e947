/*
 * Turns Ctrl+letter presses into runs of the main window's operations. eventFilter() passes over
 * keys not meant for the window, looks the letter up in AcceleratorKeys built from the settings
 * text of that moment, and hands the position to runAccelerator(). A press is swallowed only when
 * a position was found.
 */
#include "mainwnd/AcceleratorFilter.h"

#include "app/ProfileFile.h"
#include "mainwnd/AcceleratorKeys.h"
#include "mainwnd/MainWindowBase.h"

#include <QApplication>
#include <QKeyEvent>

namespace kiri::mainwnd {

AcceleratorFilter::AcceleratorFilter(MainWindowBase& window, QString profilePath)
    : QObject(&window), window_(window), profilePath_(std::move(profilePath)) {
}

bool AcceleratorFilter::goesToTheWindow(QObject* watched) const {
    // Qt offers a key press to the QWindow before the focused widget; the QWindow fails this cast,
    // so one press does not run the operation twice.
    const auto* target = qobject_cast<const QWidget*>(watched);
    if (!target || target->window() != &window_ || !window_.isVisible() || window_.hasEnded()) {
        return false;
    }
    const QWidget* modal = QApplication::activeModalWidget();
    return (!modal || modal == &window_) && !QApplication::activePopupWidget();
}

bool AcceleratorFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (!(key->modifiers() & Qt::ControlModifier) || key->key() < Qt::Key_A ||
        key->key() > Qt::Key_Z || !goesToTheWindow(watched)) {
        return false;
    }
    const AcceleratorKeys keys(app::ReadProfileString(profilePath_, QStringLiteral("AccKeys"),
                                                      QStringLiteral("AccKey"),
                                                      AcceleratorKeys::Default));
    if (const QString problem = keys.Problem(); !problem.isEmpty()) {
        // The text is still searched after the report, so its usable letters go on working.
        reportProblem(keys.Text(), problem);
    }
    const int index = keys.Find(QChar(u'A' + (key->key() - Qt::Key_A)));
    if (index < 0) {
        return false;
    }
    window_.runAccelerator(index);
    return true;
}

void AcceleratorFilter::reportProblem(const QString& text, const QString& problem) {
    if (reported_.contains(text)) {
        return;
    }
    // Entered before the warning is shown, so that keys arriving meanwhile cannot report the same
    // text again.
    reported_.insert(text);
    window_.showWarning(
        QStringLiteral("設定ファイルの [AccKeys] AccKey=\"%1\" は正しくありません: %2。\n"
                       "Ctrl キーの割り当ては英大文字9文字で、オプション設定で変えられます。")
            .arg(text, problem),
        QStringLiteral("ｷﾘｺ"));
}

} // namespace kiri::mainwnd
