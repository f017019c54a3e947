#pragma once

#include <QLabel>

namespace kiri::widgets {

// A sunken panel with a centred caption: the status and frame panels of the
// windows. The caption is the label's text; a caption wider than the panel
// is drawn in a smaller size of the font so that it stays readable whole.
class Panel3D : public QLabel {
    Q_OBJECT
public:
    explicit Panel3D(QWidget* parent = nullptr);

    QString caption() const { return text(); }
    void setCaption(const QString& caption);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitCaption();
    bool fitting_ = false;
    // A caption set while the window held its updates back (a progress
    // window between frames) is measured when it is painted, if ever.
    bool fitPending_ = false;
};

} // namespace kiri::widgets
