/*
 * Loads the four state pictures once, in the constructor, and draws one of them at each repaint.
 * paintEvent() asks State() for the letter of the current state and maps it to a pixmap, so what
 * is drawn always agrees with what State() reports.
 */
#include "viewers/ViewerToolButton.h"

#include <QPainter>

namespace kiri::viewers {
namespace {

QPixmap picture(const QString& folder, const QString& name, const char* state) {
    return QPixmap(QStringLiteral(":/%1/%2%3.xpm").arg(folder, name, QLatin1String(state)));
}

} // namespace

ViewerToolButton::ViewerToolButton(const QString& name, QWidget* parent, const QString& folder)
    : QAbstractButton(parent), up_(picture(folder, name, "U")), down_(picture(folder, name, "D")),
      focused_(picture(folder, name, "F")), disabled_(picture(folder, name, "X")) {
    setFocusPolicy(Qt::TabFocus);
    setToolTip(name);
}

QString ViewerToolButton::State() const {
    // The order ranks the states: a disabled button shows "X" whatever else holds, and a pressed
    // one shows "D" even while it has the focus.
    if (!isEnabled()) {
        return QStringLiteral("X");
    }
    if (isDown()) {
        return QStringLiteral("D");
    }
    return hasFocus() ? QStringLiteral("F") : QStringLiteral("U");
}

QSize ViewerToolButton::sizeHint() const {
    return up_.size();
}

void ViewerToolButton::paintEvent(QPaintEvent*) {
    const QString state = State();
    const QPixmap& shown = state == u"X"   ? disabled_
                           : state == u"D" ? down_
                           : state == u"F" ? focused_
                                           : up_;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched to the whole button, so a button laid out larger than sizeHint() is
    // still filled.
    painter.drawPixmap(rect(), shown);
}

} // namespace kiri::viewers
