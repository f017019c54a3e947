/*
 * Passes keys on to the plain text editor except an unmodified Esc, which becomes a signal so that
 * the owner decides about closing; long lines scroll instead of wrapping.
 */
#include "viewers/CViewerEdit.h"

#include <QKeyEvent>

namespace kiri::viewers {

CViewerEdit::CViewerEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void CViewerEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        emit escapePressed();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace kiri::viewers
