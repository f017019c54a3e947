#include "viewers/ViewerToolButton.h"

#include <QPainter>

namespace kiri::viewers {
namespace {

QPixmap picture(const QString& name, const char* state) {
    return QPixmap(QStringLiteral(":/viewer/%1%2.xpm").arg(name, QLatin1String(state)));
}

} // namespace

ViewerToolButton::ViewerToolButton(const QString& name, QWidget* parent)
    : QAbstractButton(parent), up_(picture(name, "U")), down_(picture(name, "D")),
      focused_(picture(name, "F")), disabled_(picture(name, "X")) {
    setFocusPolicy(Qt::TabFocus);
    setToolTip(name);
}

QString ViewerToolButton::State() const {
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
    painter.drawPixmap(rect(), shown);
}

} // namespace kiri::viewers
