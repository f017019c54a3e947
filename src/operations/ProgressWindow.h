#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

namespace kiri::operations {

// What a progress window shows; pushed as a whole, as the windows exchange
// all their fields with their controls at once.
struct ProgressState {
    QString Caption;
    QString ArchiveName;
    QString Destination; // extraction only
    QString CurrentFile;
    int Percent = 0;
    bool StopEnabled = false;

    bool operator==(const ProgressState&) const = default;
};

// The modeless progress window of an extraction or a pack: shown while the
// object lives, closed when it goes away. The window in the program, a
// recorder in tests.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    virtual void Push(const ProgressState& state) = 0;
    // Set once the stop button was clicked.
    virtual bool StopRequested() const = 0;
    // The window whose input the door serves during a run in background mode
    // (nullptr when there is none to serve).
    virtual QWidget* InputWindow() = 0;
};

// The small modeless wait window: a caption and one message.
class WaitWindow {
public:
    virtual ~WaitWindow() = default;
    virtual void Show(const QString& caption, const QString& message) = 0;
};

} // namespace kiri::operations
