#pragma once

#include <QString>
#include <optional>

namespace kiri::viewers {

// The header of a WAVE file (".WAV"), read and checked by our own rules
// before the sound system sees the file: a RIFF "WAVE" file whose chunks lie
// inside it, with a format chunk of PCM or floating-point samples the sound
// system plays (1 to 8 channels, 8 to 32 bits, a rate from 1 Hz to 384 kHz)
// and a data chunk of at most MaxDataBytes (the sound system holds the whole
// sound in memory while it plays).
class WaveFile {
public:
    struct Format {
        int channels = 0;
        int sampleRate = 0;
        int bitsPerSample = 0;
        qint64 dataBytes = 0;

        // How long the sound plays, in milliseconds.
        qint64 durationMs() const;
    };

    // 1 GiB: 100 minutes of CD-quality sound.
    static constexpr qint64 MaxDataBytes = qint64(1) << 30;

    // The format of the file at `path`; nothing when it cannot be read or
    // is not a WAVE file that can be played.
    static std::optional<Format> Read(const QString& path);
};

} // namespace kiri::viewers
