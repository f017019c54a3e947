#pragma once

#include <QPushButton>

namespace kiri::dialogs {

// A page tab of the setup dialog: a button drawn as a file-card tab. The
// highlighted tab is light grey with its caption in black; the others have
// a dark lower band, a white and black rule along the bottom and an
// engraved caption. A focused tab shows a focus rectangle.
class SetupTabButton : public QPushButton {
    Q_OBJECT
public:
    explicit SetupTabButton(QWidget* parent = nullptr);

    bool highlighted() const { return highlighted_; }
    void setHighlighted(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool highlighted_ = false;
};

} // namespace kiri::dialogs
