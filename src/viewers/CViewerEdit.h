#pragma once

#include <QPlainTextEdit>

namespace kiri::viewers {

// The text of the viewer (control 138). It takes every key: Tab inserts a
// tab and Enter a line break; Esc asks the viewer to close.
class CViewerEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CViewerEdit(QWidget* parent = nullptr);

signals:
    void escapePressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace kiri::viewers
