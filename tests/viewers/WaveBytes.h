#pragma once

#include <QByteArray>
#include <QtEndian>

namespace kiri::test {

// A WAVE file of 8-bit mono silence at 8000 Hz lasting `milliseconds`, with
// a format chunk of `bitsPerSample` (8 for a playable file).
inline QByteArray waveBytes(qint64 milliseconds, int bitsPerSample = 8) {
    constexpr quint32 Rate = 8000;
    const quint32 samples = quint32(Rate * milliseconds / 1000);
    QByteArray bytes;
    auto append = [&bytes](quint32 value, int size) {
        char le[4];
        qToLittleEndian(value, le);
        bytes.append(le, size);
    };
    bytes.append("RIFF");
    append(36 + samples, 4);
    bytes.append("WAVEfmt ");
    append(16, 4);
    append(1, 2); // PCM
    append(1, 2); // mono
    append(Rate, 4);
    append(Rate * quint32(bitsPerSample) / 8, 4);
    append(quint32(bitsPerSample) / 8, 2);
    append(quint32(bitsPerSample), 2);
    bytes.append("data");
    append(samples, 4);
    bytes.append(QByteArray(qsizetype(samples), char(0x80)));
    return bytes;
}

} // namespace kiri::test
