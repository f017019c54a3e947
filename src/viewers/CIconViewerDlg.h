#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

namespace kiri::viewers {

// The icon viewer (template 185): the first icon of a file drawn at the top
// left corner of a small fixed window; a file without an icon leaves the
// window empty. Esc or the window's close button ends it.
class CIconViewerDlg : public QDialog {
    Q_OBJECT
public:
    // Shows the icon file at `path` modally over `parent`.
    static void Show(QWidget* parent, const QString& path);

    CIconViewerDlg(QWidget* parent, const QString& path);

    const QImage& icon() const { return icon_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage icon_;
};

} // namespace kiri::viewers
