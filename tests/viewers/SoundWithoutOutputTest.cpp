#include "support/QtTestEnvironment.h"
#include "support/TempDir.h"
#include "viewers/SoundPlayer.h"
#include "viewers/WaveBytes.h"

#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>

using kiri::viewers::SoundPlayer;

namespace {

// A machine without any audio output: the sound server named is not there.
class NoAudioOutput : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("PULSE_SERVER", ("unix:" + (dir_ / "none").string()).c_str(), 1);
    }

private:
    kiri::test::TempDir dir_;
};

const auto* const audioEnvironment = ::testing::AddGlobalTestEnvironment(new NoAudioOutput);
const auto* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

// Without an output the sound system would "play" for ever; the player says
// it cannot play instead of keeping the window locked.
TEST(SoundWithoutOutput, AGoodFileFailsAtOnceInsteadOfPlayingForEver) {
    kiri::test::TempDir temp;
    const QString path = QString::fromStdString((temp / "CHIME.WAV").string());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kiri::test::waveBytes(3600 * 1000));
    file.close();
    EXPECT_EQ(SoundPlayer::Play(path), SoundPlayer::Outcome::Failed);
}

} // namespace
