/*
 * Walks the chunks of a RIFF file without reading the samples. Read() checks the 12-byte file
 * header and then takes one chunk header after another from readChunk(). The "fmt " chunk goes
 * through playableFormat(), which fills the result, and the "data" chunk adds the length and ends
 * the walk.
 */
#include "viewers/WaveFile.h"

#include <QFile>
#include <QtEndian>

namespace kiri::viewers {
namespace {

constexpr qint64 ChunkHeaderSize = 8;
constexpr quint16 Pcm = 1;
constexpr quint16 IeeeFloat = 3;
constexpr quint16 Extensible = 0xFFFE;
constexpr int MaxChannels = 8;
constexpr int MaxRate = 384000;

struct Chunk {
    QByteArray id;
    qint64 size = 0;
    qint64 start = 0; // the offset of its contents in the file
};

std::optional<Chunk> readChunk(QFile& file) {
    const QByteArray header = file.read(ChunkHeaderSize);
    if (header.size() != ChunkHeaderSize) {
        return std::nullopt;
    }
    // The members are initialised left to right after the header was read, so file.pos() is the
    // first byte of the contents. The 32-bit size is widened to 64 bits, which keeps the sum below
    // from overflowing.
    Chunk chunk{header.left(4), qFromLittleEndian<quint32>(header.constData() + 4), file.pos()};
    if (chunk.start + chunk.size > file.size()) {
        return std::nullopt;
    }
    return chunk;
}

bool playableFormat(const QByteArray& fmt, WaveFile::Format& format) {
    if (fmt.size() < 16) {
        return false;
    }
    const quint16 tag = qFromLittleEndian<quint16>(fmt.constData());
    format.channels = qFromLittleEndian<quint16>(fmt.constData() + 2);
    // A stored rate above 0x7FFFFFFF turns negative here and is refused by the check for less than
    // 1.
    format.sampleRate = int(qFromLittleEndian<quint32>(fmt.constData() + 4));
    const quint16 blockAlign = qFromLittleEndian<quint16>(fmt.constData() + 12);
    format.bitsPerSample = qFromLittleEndian<quint16>(fmt.constData() + 14);
    if (tag != Pcm && tag != IeeeFloat && tag != Extensible) {
        return false;
    }
    if (format.channels < 1 || format.channels > MaxChannels || format.sampleRate < 1 ||
        format.sampleRate > MaxRate) {
        return false;
    }
    const int bits = format.bitsPerSample;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return false;
    }
    // A block holds one sample for each channel without padding: 2 channels of 16 bits need 2 * 16
    // / 8 = 4 bytes.
    return blockAlign == format.channels * bits / 8;
}

} // namespace

qint64 WaveFile::Format::durationMs() const {
    // 44100 Hz with 2 channels of 16 bits makes 176400 bytes per second, so 352800 data bytes last
    // 2000 ms. A default Format gives 0 here, hence the test before dividing.
    const qint64 bytesPerSecond = qint64(sampleRate) * channels * bitsPerSample / 8;
    return bytesPerSecond > 0 ? dataBytes * 1000 / bytesPerSecond : 0;
}

std::optional<WaveFile::Format> WaveFile::Read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray riff = file.read(12);
    if (riff.size() != 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE") {
        return std::nullopt;
    }
    Format format;
    bool haveFormat = false;
    while (auto chunk = readChunk(file)) {
        if (chunk->id == "fmt ") {
            // The longest format chunk (WAVE_FORMAT_EXTENSIBLE) has 40 bytes.
            if (!playableFormat(file.read(qMin<qint64>(chunk->size, 40)), format)) {
                return std::nullopt;
            }
            haveFormat = true;
        } else if (chunk->id == "data") {
            // The format must come before the data; a data chunk met first is refused, as is an
            // empty one.
            if (!haveFormat || chunk->size == 0 || chunk->size > MaxDataBytes) {
                return std::nullopt;
            }
            format.dataBytes = chunk->size;
            return format;
        }
        // Chunks are padded to an even length.
        file.seek(chunk->start + chunk->size + (chunk->size & 1));
    }
    // The chunks ran out, or one claimed to reach past the end of the file, before a data chunk
    // was found.
    return std::nullopt;
}

} // namespace kiri::viewers
