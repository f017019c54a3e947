#include "lha/codec/Encoder.h"

#include "lha/codec/Crc16.h"
#include "lha/codec/Decoder.h"
#include "lha/codec/EncoderSlots.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <liblhasa-1.0/lha_decoder.h>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using kiri::test::Bytes;
constexpr std::uint64_t noLimit = std::numeric_limits<std::uint64_t>::max();

class BytesSource : public kiri::lha::ByteSource {
public:
    BytesSource(const Bytes& data, std::size_t maxRead) : data_(data), maxRead_(maxRead) {}
    std::size_t read(std::uint8_t* out, std::size_t size) override {
        const std::size_t n = std::min({size, maxRead_, data_.size() - pos_});
        std::memcpy(out, data_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    const Bytes& data_;
    std::size_t maxRead_;
    std::size_t pos_ = 0;
};

class BytesSink : public kiri::lha::ByteSink {
public:
    void write(const std::uint8_t* data, std::size_t size) override {
        bytes.insert(bytes.end(), data, data + size);
    }
    Bytes bytes;
};

std::optional<Bytes> compress(const std::string& method, const Bytes& data,
                              std::uint64_t giveUpAt = noLimit,
                              std::size_t maxRead = std::numeric_limits<std::size_t>::max(),
                              unsigned threads = 1) {
    BytesSource source(data, maxRead);
    BytesSink sink;
    const auto written = kiri::lha::encode(method, source, sink, giveUpAt, {threads});
    if (!written) {
        return std::nullopt;
    }
    EXPECT_EQ(*written, sink.bytes.size());
    return sink.bytes;
}

Bytes decodeOurs(const std::string& method, const Bytes& stream, std::size_t size) {
    BytesSource source(stream, stream.size());
    auto decoder = kiri::lha::createDecoder(method, source, stream.size(), size);
    Bytes out(size + 1);
    std::size_t got = 0;
    while (std::size_t n = decoder->read(out.data() + got, out.size() - got)) {
        got += n;
    }
    out.resize(got);
    return out;
}

// liblhasa's decoder: the one behind the lhasa command, an independent reader.
Bytes decodeLhasa(const std::string& method, const Bytes& stream, std::size_t size) {
    struct Input {
        const Bytes* bytes;
        std::size_t pos = 0;
    } input{&stream};
    auto callback = [](void* buf, std::size_t len, void* user) -> std::size_t {
        auto* in = static_cast<Input*>(user);
        const std::size_t n = std::min(len, in->bytes->size() - in->pos);
        std::memcpy(buf, in->bytes->data() + in->pos, n);
        in->pos += n;
        return n;
    };
    std::string name = method;
    LHADecoderType* type = lha_decoder_for_name(name.data());
    EXPECT_NE(type, nullptr);
    LHADecoder* decoder = lha_decoder_new(type, callback, &input, size);
    Bytes out(size);
    std::size_t got = 0;
    while (got < size) {
        const std::size_t n = lha_decoder_read(decoder, out.data() + got, size - got);
        if (n == 0) {
            break;
        }
        got += n;
    }
    lha_decoder_free(decoder);
    out.resize(got);
    return out;
}

Bytes toBytes(const std::string& text) {
    return {text.begin(), text.end()};
}
Bytes random(std::size_t size, std::uint32_t seed) {
    return toBytes(kiri::test::randomBytes(size, seed));
}
Bytes text(std::size_t size, std::uint32_t seed) {
    return toBytes(kiri::test::sampleText(size, seed));
}
// Pseudo-random bytes drawn from `alphabet`.
Bytes fromAlphabet(const Bytes& alphabet, std::size_t size, std::uint32_t seed) {
    const Bytes picks = random(size, seed);
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = alphabet[picks[i] % alphabet.size()];
    }
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Like machine code: literals spread over every byte value (nearly eight
// bits each), yet half the data repeats pieces seen shortly before.
Bytes codeLike(std::size_t size, std::uint32_t seed) {
    const Bytes noise = random(size, seed);
    Bytes out;
    for (std::size_t at = 0; out.size() < size; at += 16) {
        const std::size_t back = 16 * (1 + noise[at % size] % 200);
        if (noise[(at + 1) % size] % 2 == 0 && back <= out.size()) {
            const std::size_t from = out.size() - back;
            for (std::size_t k = 0; k < 16; ++k) {
                out.push_back(out[from + k]);
            }
        } else {
            out.insert(out.end(), noise.begin() + static_cast<std::ptrdiff_t>(at % size),
                       noise.begin() + static_cast<std::ptrdiff_t>(std::min(size, at % size + 16)));
        }
    }
    out.resize(size);
    return out;
}

std::uint32_t maxDistanceOf(const std::string& method) {
    return method == "-lh5-" ? 8192 : method == "-lh6-" ? 32768 : 65536;
}

// `head` again at exactly `distance` bytes from its first occurrence, with
// random bytes between, and random bytes after.
Bytes repeatAtDistance(std::uint32_t distance, std::size_t headLength) {
    const Bytes head = random(headLength, 7);
    return concat({head, random(distance - headLength, 8), head, random(300, 9)});
}

const std::vector<std::string> methods = {"-lh5-", "-lh6-", "-lh7-"};

void expectRoundTrip(const std::string& method, const Bytes& data, const std::string& label,
                     std::size_t maxRead = std::numeric_limits<std::size_t>::max(),
                     unsigned threads = 1) {
    SCOPED_TRACE(method + " " + label + " threads " + std::to_string(threads));
    const auto stream = compress(method, data, noLimit, maxRead, threads);
    ASSERT_TRUE(stream.has_value());
    EXPECT_EQ(decodeOurs(method, *stream, data.size()), data);
    EXPECT_EQ(decodeLhasa(method, *stream, data.size()), data);
}

TEST(Encoder, KnowsItsMethods) {
    for (const std::string& method : methods) {
        EXPECT_TRUE(kiri::lha::isEncodable(method)) << method;
    }
    for (const char* other : {"-lh0-", "-lh1-", "-lh4-", "-lhd-", "-lzs-", "lh5", ""}) {
        EXPECT_FALSE(kiri::lha::isEncodable(other)) << other;
    }
}

TEST(Encoder, RoundTripsThroughBothDecoders) {
    struct Case {
        std::string label;
        Bytes data;
    };
    Bytes lengthThree = toBytes("abcXYZabc");
    Bytes length256 = concat({random(256, 3), toBytes("-"), random(256, 3), toBytes("!")});
    const std::vector<Case> cases = {
        {"empty", {}},
        {"1 byte", toBytes("A")},
        {"2 bytes", toBytes("AB")},
        {"run of one byte", Bytes(200000, 'a')},
        {"run of zeros", Bytes(70000, 0)},
        {"match of length 3", lengthThree},
        {"match of length 256", length256},
        {"text over several windows and blocks", text(400000, 1)},
        {"text then random then text", concat({text(30000, 2), random(100000, 4), text(30000, 2)})},
        {"binary-like",
         concat({Bytes(5000, 0), random(3000, 5), Bytes(5000, 0xFF), text(9000, 6)})},
        // Literals whose gaps make c-table zero runs of 1, 2, 3, 18, 19 and 20:
        // 19 has no code of its own.
        {"zero runs in the c-table", fromAlphabet({0, 20, 23, 27, 46, 67, 69}, 3000, 51)},
        {"few literals", fromAlphabet({'a', 'b'}, 5000, 52)},
        // Cut into more and smaller blocks than text is.
        {"code-like", codeLike(300000, 53)},
    };
    for (const std::string& method : methods) {
        for (const Case& c : cases) {
            expectRoundTrip(method, c.data, c.label);
        }
    }
}

TEST(Encoder, FeedOneByteAtATime) {
    const Bytes data = concat({text(70000, 11), Bytes(1000, 'z'), text(5000, 12)});
    for (const std::string& method : methods) {
        expectRoundTrip(method, data, "one byte per read", 1);
    }
}

// A repeat at exactly the window's size is used; one byte further it is out
// of reach (a decoder with the exact window would produce garbage).
TEST(Encoder, ReachesExactlyTheWindow) {
    for (const std::string& method : methods) {
        const std::uint32_t window = maxDistanceOf(method);
        const Bytes atWindow = repeatAtDistance(window, 256);
        const Bytes beyond = repeatAtDistance(window + 1, 256);
        expectRoundTrip(method, atWindow, "at the window");
        expectRoundTrip(method, beyond, "beyond the window");
        const auto near = compress(method, atWindow);
        const auto far = compress(method, beyond);
        ASSERT_TRUE(near && far);
        EXPECT_LT(near->size() + 200, far->size()) << method << ": the repeat was not used";
    }
}

TEST(Encoder, GivesUpAtTheLimit) {
    for (const std::string& method : methods) {
        SCOPED_TRACE(method);
        const Bytes noise = random(300000, 21);
        EXPECT_FALSE(compress(method, noise, noise.size()).has_value());
        EXPECT_FALSE(compress(method, {}, 0).has_value());
        EXPECT_FALSE(compress(method, toBytes("A"), 1).has_value());

        const Bytes prose = text(50000, 22);
        const auto whole = compress(method, prose);
        ASSERT_TRUE(whole.has_value());
        EXPECT_LT(whole->size(), prose.size() / 2);
        EXPECT_FALSE(compress(method, prose, 100).has_value());
        // The limit is exclusive: a stream of exactly giveUpAt bytes is
        // refused, one byte more is the same stream as without a limit.
        // Tiny inputs too, where the stream is given up before it is written.
        for (const Bytes& data :
             {prose, toBytes("member 123 of the bench archive\n"), Bytes(40, 'a'), text(300, 23),
              fromAlphabet({'x', 'y'}, 200, 24)}) {
            const auto stream = compress(method, data);
            ASSERT_TRUE(stream.has_value());
            EXPECT_FALSE(compress(method, data, stream->size()).has_value()) << data.size();
            EXPECT_EQ(compress(method, data, stream->size() + 1), stream) << data.size();
        }
        // A tiny run of one byte still shrinks below its size.
        EXPECT_TRUE(compress(method, Bytes(40, 'a'), 40).has_value());
    }
}

// Where the encoder cuts a large input into segments that threads may
// encode apart.
constexpr std::size_t segmentBytes = 512 * 1024;

// Large inputs are cut into segments encoded by several threads and joined
// bit by bit; each segment sees the window before it, and the stream is the
// one a single thread writes.
TEST(Encoder, SegmentsMakeOneStream) {
    const Bytes noise = random(segmentBytes + 40000, 41);
    // The last 4 KiB before a cut come again right after it; without them,
    // what follows the cut is the same.
    const Bytes after = text(100000, 42);
    const Bytes acrossTheCut =
        concat({Bytes(noise.begin(), noise.begin() + segmentBytes),
                Bytes(noise.begin() + segmentBytes - 4096, noise.begin() + segmentBytes), after});
    const Bytes withoutRepeat =
        concat({Bytes(noise.begin(), noise.begin() + segmentBytes), random(4096, 46), after});
    const Bytes large = concat(
        {text(600000, 43), Bytes(100000, 0), random(50000, 44), text(segmentBytes + 300000, 45)});
    for (const std::string& method : methods) {
        expectRoundTrip(method, large, "large", std::numeric_limits<std::size_t>::max(), 4);
        expectRoundTrip(method, large, "large, one byte per read", 1, 3);
        expectRoundTrip(method, acrossTheCut, "repeat across the cut",
                        std::numeric_limits<std::size_t>::max(), 4);
        for (const Bytes* data : {&large, &acrossTheCut}) {
            const auto alone = compress(method, *data, noLimit, SIZE_MAX, 1);
            const auto apart = compress(method, *data, noLimit, SIZE_MAX, 4);
            const auto apartSmallReads = compress(method, *data, noLimit, 1000, 8);
            ASSERT_TRUE(alone && apart && apartSmallReads);
            EXPECT_TRUE(*alone == *apart) << method << ": threads changed the stream";
            EXPECT_TRUE(*alone == *apartSmallReads) << method << ": reads changed the stream";
        }
        const auto repeated = compress(method, acrossTheCut, noLimit, SIZE_MAX, 4);
        const auto unrepeated = compress(method, withoutRepeat, noLimit, SIZE_MAX, 4);
        ASSERT_TRUE(repeated && unrepeated);
        EXPECT_LT(repeated->size() + 3500, unrepeated->size())
            << method << ": the window was not preloaded";
        EXPECT_FALSE(compress(method, noise, noise.size(), SIZE_MAX, 4).has_value());
    }
}

// Many encodings at once, each spreading over threads, share a bounded set
// of encoder states; states handed from one method to another must not carry
// anything over.
TEST(Encoder, ConcurrentEncodingsShareBoundedStates) {
    const Bytes data =
        concat({text(segmentBytes + 70000, 51), random(20000, 52), text(segmentBytes, 53)});
    std::vector<Bytes> expected;
    for (const std::string& method : methods) {
        expected.push_back(compress(method, data).value());
    }
    std::vector<std::thread> threads;
    std::vector<Bytes> got(12);
    for (std::size_t i = 0; i < got.size(); ++i) {
        threads.emplace_back([&, i] {
            got[i] = compress(methods[i % methods.size()], data, noLimit, SIZE_MAX, 1 + i % 8)
                         .value_or(Bytes{});
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_TRUE(got[i] == expected[i % methods.size()]) << methods[i % methods.size()];
    }
    EXPECT_LE(kiri::lha::EncoderSlots::peakInUse(), kiri::lha::EncoderSlots::capacity);
}

// Some readers reject a single-symbol c-table (or t-table) in the first
// block: the t-table's 5-bit count after the 16-bit block size is never 0 there.
TEST(Encoder, FirstBlockHasRealTables) {
    for (const std::string& method : methods) {
        for (const Bytes& data : {Bytes(100000, 'a'), toBytes("A"), toBytes("aaaa")}) {
            const auto stream = compress(method, data);
            ASSERT_TRUE(stream.has_value());
            ASSERT_GE(stream->size(), 3u);
            const unsigned tCount = (*stream)[2] >> 3;
            EXPECT_NE(tCount, 0u) << method << " " << data.size() << " bytes";
        }
    }
}

// The stream of a member in a minimal level-0 archive, for the peers.
Bytes levelZeroArchive(const std::string& method, const std::string& name, const Bytes& data,
                       const Bytes& stream) {
    auto le = [](Bytes& out, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    Bytes body = toBytes(method);
    le(body, static_cast<std::uint32_t>(stream.size()), 4);
    le(body, static_cast<std::uint32_t>(data.size()), 4);
    le(body, (45u << 25) | (1u << 21) | (1u << 16), 4); // 2025-01-01 00:00
    body.push_back(0x20);
    body.push_back(0);
    body.push_back(static_cast<std::uint8_t>(name.size()));
    body.insert(body.end(), name.begin(), name.end());
    le(body, kiri::lha::Crc16::of(data.data(), data.size()), 2);
    std::uint8_t sum = 0;
    for (std::uint8_t b : body) {
        sum = static_cast<std::uint8_t>(sum + b);
    }
    Bytes archive(2 + body.size());
    archive[0] = static_cast<std::uint8_t>(body.size());
    archive[1] = sum;
    std::copy(body.begin(), body.end(), archive.begin() + 2);
    archive.insert(archive.end(), stream.begin(), stream.end());
    archive.push_back(0);
    return archive;
}

// 7-Zip refuses references before the start and bytes after the stream;
// libarchive refuses a single-symbol first block and incomplete tables.
TEST(Encoder, PeersExtractOurStreams) {
    KIRI_REQUIRE_PROGRAM("7z");
    KIRI_REQUIRE_PROGRAM("bsdtar");
    const std::vector<std::pair<std::string, Bytes>> inputs = {
        {"run.bin", Bytes(70000, 'a')},
        {"spaces.txt", concat({toBytes("        leading blanks"), text(20000, 31)})},
        {"mixed.bin", concat({text(20000, 32), random(5000, 33), Bytes(3000, 0)})},
        {"code.bin", codeLike(60000, 34)},
    };
    for (const std::string& method : methods) {
        for (const auto& [name, data] : inputs) {
            SCOPED_TRACE(method + " " + name);
            kiri::test::TempDir dir;
            const auto stream = compress(method, data);
            ASSERT_TRUE(stream.has_value());
            kiri::test::writeFile(dir / "a.lzh", levelZeroArchive(method, name, data, *stream));
            const auto sevenZip = kiri::test::run7z(
                {"x", "-y", "-o" + (dir / "7z").string(), (dir / "a.lzh").string()});
            EXPECT_EQ(sevenZip.exitCode, 0) << sevenZip.out << sevenZip.err;
            EXPECT_EQ(kiri::test::readBytes(dir / "7z" / name), data);
            std::filesystem::create_directories(dir / "bsd");
            const auto bsd = kiri::test::runBsdtar(
                {"-xf", (dir / "a.lzh").string(), "-C", (dir / "bsd").string()});
            EXPECT_EQ(bsd.exitCode, 0) << bsd.err;
            EXPECT_EQ(kiri::test::readBytes(dir / "bsd" / name), data);
        }
    }
}

} // namespace
