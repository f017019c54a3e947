/*
 * Plays WAVE files through SoundPlayer and checks the outcome, the cursor, the blocked input and
 * the failure messages. A sound server private to this program is started before the tests, and
 * PULSE_SERVER leads the player to it. Play returns only when the sound has ended, was stopped or
 * failed, so whatever must happen meanwhile is armed beforehand, with a timer or a handler for the
 * next modal window.
 */
#include "viewers/SoundPlayer.h"

#include "support/Files.h"
#include "support/Process.h"
#include "support/QtTestEnvironment.h"
#include "support/TempDir.h"
#include "viewers/WaveBytes.h"

#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>

using kiri::viewers::SoundPlayer;

namespace {

// A PulseAudio server of the test's own with a null sink: an audio output
// that plays at the real speed on a machine without a sound device (CI).
class NullAudioOutput : public ::testing::Environment {
public:
    void SetUp() override {
        const auto pulseaudio = kiri::test::findProgram("pulseaudio");
        if (!pulseaudio) {
            return;
        }
        const std::string dir = dir_.path().string();
        const auto started = kiri::test::runProcess({
            "/usr/bin/env",
            "HOME=" + dir,
            "PULSE_RUNTIME_PATH=" + dir,
            pulseaudio->string(),
            "--daemonize=yes",
            "--use-pid-file=yes",
            // Gone ten seconds after its last client, should the test die.
            "--exit-idle-time=10",
            "--disable-shm=yes",
            "-n",
            "--load=module-null-sink sink_name=null",
            "--load=module-native-protocol-unix auth-anonymous=1 socket=" + dir + "/native",
        });
        // The server writes its pid file into PULSE_RUNTIME_PATH, which is this directory. Without
        // the file running stays false, and each test of the fixture fails in its SetUp with a
        // hint.
        if (!std::filesystem::exists(dir_ / "pid")) {
            return;
        }
        // Text that is no number gives 0. TearDown sends no signal then, which matters because
        // kill with pid 0 would hit the whole process group of the test.
        pid_ = std::atoi(kiri::test::readFile(dir_ / "pid").c_str());
        running = started.exitCode == 0 && pid_ > 0;
        // Set in this process too, since the player under test is the client that has to find the
        // socket.
        setenv("PULSE_SERVER", ("unix:" + dir + "/native").c_str(), 1);
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
        }
    }

    // Static because the fixture has no pointer to the environment object, which belongs to
    // GoogleTest once it is registered.
    static inline bool running = false;

private:
    kiri::test::TempDir dir_;
    pid_t pid_ = 0;
};

// Environments are set up in the order they are registered and torn down in reverse. PULSE_SERVER
// is therefore set before the Qt environment starts, and the server outlives that environment.
const auto* const audioEnvironment = ::testing::AddGlobalTestEnvironment(new NullAudioOutput);
const auto* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

class SoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(NullAudioOutput::running)
            << "no null audio output: pulseaudio is missing (scripts/setup-deps installs it)";
        window.setGeometry(100, 100, 300, 200);
        // The window is the parent and deletes the button, so the plain pointer needs no cleanup.
        button = new QPushButton(QStringLiteral("押す"), &window);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
    }
    QString write(const char* name, const QByteArray& bytes) {
        const QString path = QString::fromStdString((temp / name).string());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The QFile closes as it goes out of scope, so the bytes are on disk before the caller
        // uses the path.
        return path;
    }

    kiri::test::TempDir temp;
    QDialog window;
    QPushButton* button = nullptr;
    int clicks = 0;
};

TEST_F(SoundPlayerTest, ASoundPlaysToItsEndWhileTheWindowTakesNoInput) {
    const QString path = write("CHIME.WAV", kiri::test::waveBytes(600));
    bool waitCursor = false;
    // Fires from the event loop that runs inside Play, 100 ms into a sound of 600 ms, so it sees
    // the state during playing.
    QTimer::singleShot(100, [&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        waitCursor = cursor && cursor->shape() == Qt::WaitCursor;
        // Either the click or the space key would raise clicks if it got through to the button.
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
    });
    EXPECT_EQ(SoundPlayer::Play(path), SoundPlayer::Outcome::Ended);
    EXPECT_TRUE(waitCursor);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The window takes its input again.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(SoundPlayerTest, EscStopsAnHourLongSoundAndDoesNotReachTheWindow) {
    // With an hour of sound the test can only finish soon if Esc really stops the playing.
    const QString path = write("HOUR.WAV", kiri::test::waveBytes(3600 * 1000));
    // A shortcut on Esc would take the key before any widget saw it.
    int shortcuts = 0;
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcuts; });
    QTimer::singleShot(300, [&] { QTest::keyClick(button, Qt::Key_Escape); });
    EXPECT_EQ(SoundPlayer::Play(path), SoundPlayer::Outcome::Stopped);
    // Esc would have closed the dialog, had it reached it.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(shortcuts, 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(SoundPlayerTest, AFileThatCannotBePlayedGetsTheWindowsMessage) {
    const QByteArray good = kiri::test::waveBytes(100);
    QByteArray noWave = good;
    // Bytes 8 to 11 name the form of a RIFF file; the replacement has the same length, so the rest
    // stays in place.
    noWave.replace(8, 4, "AVI ");
    QByteArray compressed = good;
    compressed[20] = 2; // ADPCM
    QByteArray noChannels = good;
    noChannels[22] = 0;
    // The first 36 bytes are the RIFF header (12) and the format chunk (8 + 16). A LIST chunk then
    // takes the place of the data chunk.
    QByteArray noData = good.left(36);
    noData.append("LIST");
    // The length is given because the literal holds NUL bytes: a little-endian size of 4, then
    // four bytes of content.
    noData.append(QByteArray("\x04\0\0\0abcd", 8));

    const std::pair<QByteArray, const char*> cases[] = {
        {QByteArray("This is text.\n"), "text"},
        {QByteArray(), "empty"},
        {good.left(20), "cut in the format chunk"},
        {good.left(good.size() - 10), "data chunk longer than the file"},
        {noWave, "RIFF but not WAVE"},
        {kiri::test::waveBytes(100, 12), "12 bits a sample"},
        {compressed, "compressed samples"},
        {noChannels, "no channels"},
        {noData, "no data chunk"},
    };
    for (const auto& [bytes, what] : cases) {
        const QString path = write("BAD.WAV", bytes);
        QString title;
        QString text;
        // Armed before PlayWave, which does not return until its message box has been answered.
        kiri::test::answerNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            box->accept();
        });
        EXPECT_EQ(SoundPlayer::PlayWave(&window, path, SoundPlayer::ButtonPanelFailureText()),
                  SoundPlayer::Outcome::Failed)
            << what;
        EXPECT_EQ(title.toStdString(), "キリコ") << what;
        EXPECT_EQ(text.toStdString(), "音声を再生する事ができません。") << what;
    }

    // A sound too long to be held in memory: 1.5 GiB of data (a sparse file).
    QByteArray longHeader = good.left(44);
    // The data size stands at offset 40: 3 × 2^29 = 1,610,612,736 bytes, which still fits 32 bits.
    qToLittleEndian<quint32>(quint32(3) << 29, longHeader.data() + 40);
    const QString tooLong = write("LONG.WAV", longHeader);
    // The file grows to the 44 header bytes plus that size, so it is not refused for a data chunk
    // longer than the file.
    QFile::resize(tooLong, 44 + (qint64(3) << 29));
    EXPECT_EQ(SoundPlayer::Play(tooLong), SoundPlayer::Outcome::Failed);

    QString text;
    kiri::test::answerNextModal([&](QWidget* modal) {
        text = qobject_cast<QMessageBox*>(modal)->text();
        modal->close();
    });
    const QString missing = QString::fromStdString((temp / "MISSING.WAV").string());
    // The message is the text the caller passes in, so the menu's wording differs from the button
    // panel's above.
    EXPECT_EQ(SoundPlayer::PlayWave(&window, missing, SoundPlayer::MenuFailureText()),
              SoundPlayer::Outcome::Failed);
    EXPECT_EQ(text.toStdString(), "WAVEを再生する事ができません。");
}

} // namespace
