#pragma once

#include <QString>
#include <optional>

namespace kiri::viewers {

// The header of a WAVE file (".WAV"), read and checked by our own rules
// before the sound system sees the file: a RIFF "WAVE" file whose chunks lie
// inside it, with a format chunk of PCM or floating-point samples the sound
// system plays (1 to 8 channels, 8 to 32 bits, a rate from 1 Hz to 384 kHz)
// and a data chunk.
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

    // The format of the file at `path`; nothing when it cannot be read or
    // is not a WAVE file that can be played.
    static std::optional<Format> Read(const QString& path);
};

} // namespace kiri::viewers
