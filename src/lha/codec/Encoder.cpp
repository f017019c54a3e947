// The -lh5-, -lh6- and -lh7- encoder's driver.
//
// A small input, or any input with one thread, is streamed through a buffer
// of one window of history, one chunk and the longest match of lookahead;
// each chunk goes to a ChunkEncoder and finished bytes are passed on as they
// pile up. A larger input is cut into segments that worker threads encode
// side by side, each with the window before it preloaded into its match
// finder, so that its matches may reach back across the cut just as in one
// pass. Blocks are not byte-aligned, so the segments' bit streams are joined
// bit by bit, in order, into the one stream. At most `threads` segments are
// in flight, which bounds memory whatever the input size.

#include "lha/codec/Encoder.h"

#include "lha/Error.h"
#include "lha/codec/BitWriter.h"
#include "lha/codec/ChunkEncoder.h"
#include "lha/codec/MethodParams.h"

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
constexpr std::size_t segmentSize = 128 * 1024;
constexpr unsigned maxThreads = 8;

unsigned threadCount(const EncodeOptions& options) {
    if (options.threads != 0) {
        return options.threads;
    }
    // Asked once: the query reads sysfs, a fixed cost that small members felt.
    static const unsigned available =
        std::clamp(std::thread::hardware_concurrency(), 1u, maxThreads);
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
    ChunkEncoder encoder(params, hashBitsFor(input.available(), input.inputEnded()), true);
    BitWriter bits;
    while (input.available() > 0) {
        const std::size_t length = std::min(input.available(), ChunkEncoder::chunkSize);
        encoder.encode(input.next(), length, input.available(), bits);
        if (bits.bitCount() / 8 >= giveUpAt) {
            return std::nullopt;
        }
        if (bits.bufferedBytes() >= drainThreshold) {
            bits.drainTo(out);
        }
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
    ChunkEncoder encoder(params, 16, segment.firstOfStream);
    const std::uint8_t* data = segment.bytes.data();
    const std::size_t size = segment.bytes.size();
    encoder.preload(data, segment.history, size);
    BitWriter bits;
    for (std::size_t at = segment.history; at < size;) {
        const std::size_t length = std::min(size - at, ChunkEncoder::chunkSize);
        encoder.encode(data + at, length, size - at, bits);
        at += length;
    }
    return bits;
}

// Runs `work` on a thread of its own, or later in this one when no thread
// can be started.
template <class Work> std::future<BitWriter> startWork(const Work& work) {
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, work);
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
            pending.push_back(
                startWork([&params, shared]() { return encodeSegment(params, *shared); }));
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
