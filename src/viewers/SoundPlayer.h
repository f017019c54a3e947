#pragma once

#include "viewers/WaveFile.h"

#include <QObject>
#include <QString>

class QEventLoop;
class QSoundEffect;
class QTimer;
class QWidget;

namespace kiri::viewers {

// WAVE playback: the sound plays to its end while the program's windows take
// no input (they go on painting) and the wait cursor shows; Esc stops it at
// once. The file is checked by WaveFile before the sound system sees it, and
// a machine without an audio output fails at once instead of waiting for a
// sound that no device plays.
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Ended,   // played to its end
        Stopped, // stopped with Esc
        Failed,  // not a playable WAVE file, or no audio output
    };

    // Plays the file at `path` and returns when it has ended or was stopped.
    static Outcome Play(const QString& path);

    // Plays the file; a failure is told over `window` (the main window) with `failureText`
    // (ButtonPanelFailureText or MenuFailureText) under the title "キリコ".
    static Outcome PlayWave(QWidget* window, const QString& path, const QString& failureText);

    // "音声を再生する事ができません。": the button-panel window's message.
    static QString ButtonPanelFailureText();
    // "WAVEを再生する事ができません。": the menu window's message.
    static QString MenuFailureText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SoundPlayer(const WaveFile::Format& format);
    Outcome run(const QString& path);
    void startWhenReady();
    void finish(Outcome outcome);

    WaveFile::Format format_;
    QSoundEffect* effect_ = nullptr;
    QEventLoop* loop_ = nullptr;
    QTimer* deadline_ = nullptr;
    bool started_ = false;
    Outcome outcome_ = Outcome::Failed;
};

} // namespace kiri::viewers
