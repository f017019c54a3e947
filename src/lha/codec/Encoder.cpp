// The -lh5-, -lh6- and -lh7- encoder's driver.
//
// The input is cut into segments of a fixed size, each encoded by a fresh
// ChunkEncoder that first enters the window before the segment into its
// match finder, so that matches reach back across the cut just as in one
// pass. The cuts depend on the input alone, so the stream is the same
// whatever the number of threads:
// - with one thread, or an input of one segment, the input is streamed
//   through a buffer of one window of history, one chunk and the longest
//   match of lookahead, and a new ChunkEncoder takes over at each cut;
// - otherwise worker threads encode segments side by side and their bit
//   streams are joined bit by bit, in order (blocks are not byte-aligned).
// At most `threads` segments are in flight, and every ChunkEncoder holds one
// of the process's EncoderSlots, which bounds memory whatever the input size
// and however many members are encoded at once.

#include "lha/codec/Encoder.h"

#include "lha/Error.h"
#include "lha/codec/BitWriter.h"
#include "lha/codec/ChunkEncoder.h"
#include "lha/codec/EncoderSlots.h"
#include "lha/codec/MethodParams.h"
#include "lha/codec/UsableCores.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace kiri::lha {

namespace {

constexpr std::size_t drainThreshold = 1 << 16;
// Large enough that entering the window before each segment costs little
// beside encoding it, small enough to spread a large member over threads.
constexpr std::size_t segmentSize = 4 * ChunkEncoder::chunkSize;
constexpr unsigned maxThreads = EncoderSlots::capacity;

unsigned threadCount(const EncodeOptions& options) {
    if (options.threads != 0) {
        return options.threads;
    }
    // Asked once: the query is a fixed cost that small members felt.
    static const unsigned available = std::clamp(usableCores(), 1u, maxThreads);
    return available;
}

// Small inputs get a small hash table: clearing it is a fixed cost per member.
unsigned hashBitsFor(std::size_t knownSize, bool wholeInputKnown) {
    if (!wholeInputKnown) {
        return 16;
    }
    unsigned bits = 10;
    while (bits < 16 && (std::size_t{1} << bits) < knownSize) {
        ++bits;
    }
    return bits;
}

std::size_t readUpTo(ByteSource& in, std::uint8_t* data, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        const std::size_t got = in.read(data + filled, size - filled);
        if (got == 0) {
            break;
        }
        filled += got;
    }
    return filled;
}

class InputBuffer {
public:
    InputBuffer(ByteSource& in, std::size_t history, std::size_t span)
        : in_(in), history_(history), size_(history + span),
          bytes_(new std::uint8_t[history + span]) {}

    // Reads until the buffer is full or the input ends.
    void fill() {
        if (!end_ && filled_ < size_) {
            const std::size_t got = readUpTo(in_, bytes_.get() + filled_, size_ - filled_);
            end_ = filled_ + got < size_;
            filled_ += got;
        }
    }

    // Drops what lies more than a window behind the next byte to parse.
    void slide() {
        if (next_ <= history_) {
            return;
        }
        const std::size_t drop = next_ - history_;
        std::memmove(bytes_.get(), bytes_.get() + drop, filled_ - drop);
        filled_ -= drop;
        next_ -= drop;
    }

    const std::uint8_t* next() const { return bytes_.get() + next_; }
    // Bytes kept before next(): the window, or all since the start.
    std::size_t history() const { return next_; }
    std::size_t available() const { return filled_ - next_; }
    void consume(std::size_t n) { next_ += n; }
    bool inputEnded() const { return end_; }

private:
    ByteSource& in_;
    std::size_t history_;
    std::size_t size_;
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t filled_ = 0;
    std::size_t next_ = 0;
    bool end_ = false;
};

std::optional<std::uint64_t> finish(BitWriter& bits, ByteSink& out, std::uint64_t giveUpAt) {
    bits.padToByte();
    const std::uint64_t total = bits.bitCount() / 8;
    if (total >= giveUpAt) {
        return std::nullopt;
    }
    bits.drainTo(out);
    return total;
}

std::optional<std::uint64_t> encodeStreaming(const MethodParams& params, InputBuffer& input,
                                             ByteSink& out, std::uint64_t giveUpAt) {
    EncoderSlots::Held slot;
    ChunkEncoder* encoder =
        &slot.encoder(params, hashBitsFor(input.available(), input.inputEnded()), true);
    BitWriter bits;
    // A stream of more bits than this fills `giveUpAt` bytes once padded.
    const std::uint64_t maxBits =
        giveUpAt > UINT64_MAX / 8 ? UINT64_MAX : 8 * std::max<std::uint64_t>(giveUpAt, 1) - 8;
    std::size_t segmentLeft = segmentSize;
    while (input.available() > 0) {
        if (segmentLeft == 0) {
            // A cut: the next segment's encoder starts afresh from the window.
            encoder = &slot.encoder(params, 16, false);
            const std::size_t history = input.history();
            encoder->preload(input.next() - history, history, history + input.available());
            segmentLeft = segmentSize;
        }
        // Matches end at the segment's end, as when segments are encoded apart.
        const std::size_t available = std::min(input.available(), segmentLeft);
        const std::size_t length = std::min(available, ChunkEncoder::chunkSize);
        if (!encoder->encode(input.next(), length, available, bits, maxBits) ||
            bits.bitCount() / 8 >= giveUpAt) {
            return std::nullopt;
        }
        if (bits.bufferedBytes() >= drainThreshold) {
            bits.drainTo(out);
        }
        segmentLeft -= length;
        input.consume(length);
        input.slide();
        input.fill();
    }
    return finish(bits, out, giveUpAt);
}

// A stretch of the input with the window's worth of data before it.
struct Segment {
    std::vector<std::uint8_t> bytes; // history, then the data to encode
    std::size_t history = 0;
    bool firstOfStream = false;
};

BitWriter encodeSegment(const MethodParams& params, const Segment& segment) {
    EncoderSlots::Held slot;
    ChunkEncoder& encoder = slot.encoder(params, 16, segment.firstOfStream);
    const std::uint8_t* data = segment.bytes.data();
    const std::size_t size = segment.bytes.size();
    encoder.preload(data, segment.history, size);
    BitWriter bits;
    // Output beyond the input's size is given up anyway; a little over it
    // covers the tables of data that does not compress.
    const std::size_t input = size - segment.history;
    bits.reserve(input + input / 32 + 1024);
    for (std::size_t at = segment.history; at < size;) {
        const std::size_t length = std::min(size - at, ChunkEncoder::chunkSize);
        encoder.encode(data + at, length, size - at, bits);
        at += length;
    }
    return bits;
}

// Runs `work` on a thread of its own, or later in this one when no thread
// can be started.
template <class Work> std::future<BitWriter> startWork(Work work) {
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::move(work));
    }
}

std::optional<std::uint64_t> encodeSegmented(const MethodParams& params, InputBuffer& input,
                                             ByteSource& in, ByteSink& out, std::uint64_t giveUpAt,
                                             unsigned threads) {
    const std::size_t window = params.maxDistance();
    // What the stream buffer already read opens the first segment.
    std::vector<std::uint8_t> carried(input.next(), input.next() + input.available());
    std::vector<std::uint8_t> tail; // the last window of data before the next segment
    bool ended = false;
    bool first = true;
    std::deque<std::future<BitWriter>> pending;
    BitWriter bits;
    for (;;) {
        while (!ended && pending.size() < threads) {
            Segment segment;
            segment.history = tail.size();
            segment.firstOfStream = first;
            segment.bytes.reserve(tail.size() + segmentSize);
            segment.bytes = tail;
            segment.bytes.insert(segment.bytes.end(), carried.begin(), carried.end());
            const std::size_t have = segment.bytes.size() - segment.history;
            carried.clear();
            if (have < segmentSize) {
                segment.bytes.resize(segment.history + segmentSize);
                const std::size_t got =
                    readUpTo(in, segment.bytes.data() + segment.history + have, segmentSize - have);
                ended = have + got < segmentSize;
                segment.bytes.resize(segment.history + have + got);
            }
            if (segment.bytes.size() == segment.history) {
                break;
            }
            const std::size_t keep = std::min(window, segment.bytes.size());
            tail.assign(segment.bytes.end() - static_cast<std::ptrdiff_t>(keep),
                        segment.bytes.end());
            first = false;
            auto shared = std::make_shared<const Segment>(std::move(segment));
            // The bytes are let go as soon as they are encoded, not when the
            // result is taken.
            pending.push_back(startWork([&params, shared]() mutable {
                BitWriter bits = encodeSegment(params, *shared);
                shared.reset();
                return bits;
            }));
        }
        if (pending.empty()) {
            break;
        }
        bits.append(pending.front().get());
        pending.pop_front();
        if (bits.bitCount() / 8 >= giveUpAt) {
            return std::nullopt; // the futures' destructors wait for the workers
        }
        if (bits.bufferedBytes() >= drainThreshold) {
            bits.drainTo(out);
        }
    }
    return finish(bits, out, giveUpAt);
}

} // namespace

bool isEncodable(std::string_view methodId) {
    return MethodParams::forMethod(methodId).has_value();
}

std::optional<std::uint64_t> encode(std::string_view methodId, ByteSource& in, ByteSink& out,
                                    std::uint64_t giveUpAt) {
    return encode(methodId, in, out, giveUpAt, EncodeOptions{});
}

std::optional<std::uint64_t> encode(std::string_view methodId, ByteSource& in, ByteSink& out,
                                    std::uint64_t giveUpAt, const EncodeOptions& options) {
    const auto params = MethodParams::forMethod(methodId);
    if (!params) {
        throw MemberError("cannot compress with method " + std::string(methodId));
    }
    InputBuffer input(in, params->maxDistance(), ChunkEncoder::chunkSize + lzh::maxMatch);
    input.fill();
    const unsigned threads = threadCount(options);
    if (threads > 1 && !input.inputEnded()) {
        return encodeSegmented(*params, input, in, out, giveUpAt, threads);
    }
    return encodeStreaming(*params, input, out, giveUpAt);
}

} // namespace kiri::lha
