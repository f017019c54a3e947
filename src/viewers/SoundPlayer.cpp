#include "viewers/SoundPlayer.h"

#include "app/RunInputFilter.h"
#include "widgets/MessageBox.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

namespace kiri::viewers {
namespace {

// How long past its length a playing sound may take before it counts as
// ended: room for the device's buffer.
constexpr qint64 SlackMs = 5000;
// How long the sound system may take to read the file before it counts as
// unplayable.
constexpr qint64 LoadLimitMs = 60000;

class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

SoundPlayer::SoundPlayer(const WaveFile::Format& format) : format_(format) {
}

SoundPlayer::Outcome SoundPlayer::Play(const QString& path) {
    const std::optional<WaveFile::Format> format = WaveFile::Read(path);
    if (!format) {
        return Outcome::Failed;
    }
    // Without an output the sound system "plays" for ever.
    if (QMediaDevices::audioOutputs().isEmpty()) {
        return Outcome::Failed;
    }
    SoundPlayer player(*format);
    return player.run(path);
}

SoundPlayer::Outcome SoundPlayer::PlayWave(QWidget* window, const QString& path,
                                           const QString& failureText) {
    const Outcome outcome = Play(path);
    if (outcome == Outcome::Failed) {
        widgets::MessageBox::Run(window, QMessageBox::NoIcon, QStringLiteral("キリコ"), failureText,
                                 QMessageBox::Ok);
    }
    return outcome;
}

QString SoundPlayer::ButtonPanelFailureText() {
    return QStringLiteral("音声を再生する事ができません。");
}

QString SoundPlayer::MenuFailureText() {
    return QStringLiteral("WAVEを再生する事ができません。");
}

SoundPlayer::Outcome SoundPlayer::run(const QString& path) {
    const WaitCursor cursor;
    // Input waits for the sound; this filter, installed after it, sees Esc first.
    const app::RunInputFilter input(nullptr);
    QCoreApplication::instance()->installEventFilter(this);

    QEventLoop loop;
    QSoundEffect effect;
    loop_ = &loop;
    effect_ = &effect;
    connect(&effect, &QSoundEffect::statusChanged, this, &SoundPlayer::startWhenReady);
    connect(&effect, &QSoundEffect::playingChanged, this, [this] {
        if (started_ && !effect_->isPlaying()) {
            finish(Outcome::Ended);
        }
    });
    // A guard against a sound system that never reports: loading, then
    // playing, each get their time.
    QTimer deadline;
    deadline_ = &deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this,
            [this] { finish(started_ ? Outcome::Ended : Outcome::Failed); });
    deadline.start(std::chrono::milliseconds(LoadLimitMs));

    effect.setSource(QUrl::fromLocalFile(path));
    startWhenReady();
    if (loop_ != nullptr) {
        loop.exec();
    }
    effect.stop();
    QCoreApplication::instance()->removeEventFilter(this);
    effect_ = nullptr;
    deadline_ = nullptr;
    return outcome_;
}

void SoundPlayer::startWhenReady() {
    if (effect_ == nullptr || started_) {
        return;
    }
    if (effect_->status() == QSoundEffect::Error) {
        finish(Outcome::Failed);
        return;
    }
    if (effect_->status() == QSoundEffect::Ready) {
        started_ = true;
        deadline_->start(std::chrono::milliseconds(format_.durationMs() + SlackMs));
        effect_->play();
    }
}

void SoundPlayer::finish(Outcome outcome) {
    if (loop_ == nullptr) {
        return;
    }
    outcome_ = outcome;
    loop_->quit();
    loop_ = nullptr;
}

bool SoundPlayer::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) {
        return false;
    }
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) {
        return false;
    }
    // Esc is claimed before any shortcut of the window could take it, so that
    // it arrives as a key press.
    if (type == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    // A key press for the native window is passed on to a widget; stop there.
    if (!watched->isWindowType()) {
        finish(Outcome::Stopped);
    }
    return true;
}

} // namespace kiri::viewers
