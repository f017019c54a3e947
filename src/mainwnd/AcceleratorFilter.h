#pragma once

#include <QObject>
#include <QSet>
#include <QString>

namespace kiri::mainwnd {

class MainWindowBase;

// The Ctrl+letter accelerators, as an event filter on the application. On
// each key it reads AccKey from the settings file, so a change the setup
// dialog saves takes effect with the next key. It acts only on keys that go
// to the main window or one of its controls while no other window of ours
// is in front (a dialog, a message box, a menu), so that Ctrl+V and the
// like keep their meaning in the viewer and the dialogs; Ctrl with a letter
// that is not in AccKey goes on unchanged.
class AcceleratorFilter : public QObject {
    Q_OBJECT
public:
    AcceleratorFilter(MainWindowBase& window, QString profilePath);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool goesToTheWindow(QObject* watched) const;
    // Tells once per text that AccKey is not nine different capitals.
    void reportProblem(const QString& text, const QString& problem);

    MainWindowBase& window_;
    QString profilePath_;
    QSet<QString> reported_;
};

} // namespace kiri::mainwnd
