#pragma once

#include <QLabel>

namespace kiri::dialogs {

// A sunken panel with a centred caption: the status and frame panels of the
// windows. The caption is the label's text.
class Panel3D : public QLabel {
    Q_OBJECT
public:
    explicit Panel3D(QWidget* parent = nullptr);

    QString caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
};

} // namespace kiri::dialogs
