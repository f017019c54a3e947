#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QString>

namespace kiri::viewers {

// A tool button of the text viewer drawn from four pictures named after it:
// NAME + "U" (up), "D" (pressed), "F" (focused) and "X" (disabled), such as
// ":/viewer/FINDNEXTU.xpm" (`folder` names another folder of pictures).
// Clicking it leaves the focus where it was.
class ViewerToolButton : public QAbstractButton {
    Q_OBJECT
public:
    ViewerToolButton(const QString& name, QWidget* parent,
                     const QString& folder = QStringLiteral("viewer"));

    // The picture the button shows now: "U", "D", "F" or "X".
    QString State() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap up_;
    QPixmap down_;
    QPixmap focused_;
    QPixmap disabled_;
};

} // namespace kiri::viewers
