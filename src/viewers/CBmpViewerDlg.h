#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

namespace kiri::viewers {

// The picture viewer (template 184): one bitmap in a window of its size,
// drawn from the top left corner and cut at the window's edge, without
// scroll bars. Esc or the window's close button ends it.
class CBmpViewerDlg : public QDialog {
    Q_OBJECT
public:
    // Shows the bitmap file at `path` modally over `parent`, with `name` (the
    // member's name; the file's name when empty) in the caption. A file that
    // cannot be shown gets its message, titled "BMPビュワー", and no window.
    static void Show(QWidget* parent, const QString& path, const QString& name);

    CBmpViewerDlg(QWidget* parent, const QImage& picture, const QString& name);

    const QImage& picture() const { return picture_; }

    // " KIRI BMPビュワー 《NAME》".
    static QString Caption(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

} // namespace kiri::viewers
