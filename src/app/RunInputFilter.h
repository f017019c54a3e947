#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace kiri::app {

// Keeps the user's input away from the program's windows while a library run
// is under way, so that no command can start in the middle of it. Paint,
// timer and every other event go on. Input to `inputWindow` (and the widgets
// inside it) is let through: that is the progress window with its stop
// button; so is input to a window marked ServedDuringRunsProperty.
// Installed on the application for as long as the object lives.
class RunInputFilter : public QObject {
    Q_OBJECT
public:
    explicit RunInputFilter(QWidget* inputWindow);
    ~RunInputFilter() override;
    RunInputFilter(const RunInputFilter&) = delete;
    RunInputFilter& operator=(const RunInputFilter&) = delete;

    // Whether `event` for `receiver` is input that has to wait for the run.
    bool blocks(QObject* receiver, QEvent* event) const;

    // Windows with this property set take their input during every run.
    static constexpr const char* ServedDuringRunsProperty = "kiriServedDuringRuns";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool servesInputOf(const QWidget* widget) const;

    QPointer<QWidget> inputWindow_;
};

} // namespace kiri::app
