#include "lha/codec/Decoder.h"

#include "lha/Error.h"
#include "lha/codec/Crc16.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <lha_decoder.h>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;
using kiri::lha::createDecoder;
using kiri::lha::isDecodable;
using kiri::lha::MemberError;
using kiri::test::Bytes;
using kiri::test::hex;

// The largest single allocation since the last reset, to show that no
// decoder sizes a buffer from the sizes a header declares.
static std::size_t largestAllocation = 0;

void* operator new(std::size_t size) {
    largestAllocation = std::max(largestAllocation, size);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// Out of line, so that the compiler does not pair `new` with free().
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// Gives at most `piece` bytes per read, and counts what was taken.
class MemorySource : public kiri::lha::ByteSource {
public:
    explicit MemorySource(Bytes data, std::size_t piece = SIZE_MAX)
        : data_(std::move(data)), piece_(piece) {}
    std::size_t read(std::uint8_t* out, std::size_t size) override {
        const std::size_t n = std::min({size, piece_, data_.size() - taken_});
        if (n > 0) {
            std::memcpy(out, data_.data() + taken_, n);
        }
        taken_ += n;
        return n;
    }
    std::size_t taken() const { return taken_; }

private:
    Bytes data_;
    std::size_t piece_;
    std::size_t taken_ = 0;
};

struct Feed {
    std::size_t inPiece = SIZE_MAX;
    std::size_t outPiece = 1 << 16;
};

// Decodes a whole member; checks that the decoder stays within the stored
// size and keeps returning 0 at the end. `trailing` follows the stream in the
// source, as the next member would in an archive.
std::string decode(std::string_view method, const Bytes& stream, std::uint64_t originalSize,
                   Feed feed = {}, std::uint64_t compressedSize = UINT64_MAX) {
    if (compressedSize == UINT64_MAX) {
        compressedSize = stream.size();
    }
    Bytes withTrailer = stream;
    withTrailer.insert(withTrailer.end(), 64, 0xA5);
    MemorySource source(withTrailer, feed.inPiece);
    auto decoder = createDecoder(method, source, compressedSize, originalSize);
    if (!decoder) {
        throw std::runtime_error("no decoder for " + std::string(method));
    }
    std::string out;
    std::vector<std::uint8_t> piece(feed.outPiece);
    for (;;) {
        const std::size_t n = decoder->read(piece.data(), piece.size());
        if (n == 0) {
            break;
        }
        out.append(reinterpret_cast<const char*>(piece.data()), n);
        if (out.size() > originalSize) {
            ADD_FAILURE() << "decoder produced more than the original size";
            break;
        }
    }
    EXPECT_EQ(decoder->read(piece.data(), piece.size()), 0u);
    EXPECT_LE(source.taken(), compressedSize) << "read past the stored compressed size";
    return out;
}

// One member's stream as an archive stores it.
struct RawMember {
    std::string method;
    Bytes stream;
    std::uint64_t originalSize = 0;
    std::uint16_t crc = 0;
};

std::uint32_t le(const Bytes& b, std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) {
        v = (v << 8) | b.at(at + i);
    }
    return v;
}

// Walks the members of a simple archive of level-0, 1 or 2 headers.
std::vector<RawMember> readMembers(const fs::path& archive) {
    const Bytes file = kiri::test::readBytes(archive);
    std::vector<RawMember> members;
    std::size_t at = 0;
    while (at < file.size() && file[at] != 0) {
        const int level = file.at(at + 20);
        RawMember m;
        m.method.assign(file.begin() + at + 2, file.begin() + at + 7);
        std::uint64_t compressed = le(file, at + 7, 4);
        m.originalSize = le(file, at + 11, 4);
        std::size_t data = 0;
        if (level == 2) {
            data = at + le(file, at, 2);
            m.crc = static_cast<std::uint16_t>(le(file, at + 21, 2));
        } else {
            const std::size_t nameLength = file.at(at + 21);
            m.crc = static_cast<std::uint16_t>(le(file, at + 22 + nameLength, 2));
            data = at + 2 + file.at(at);
            if (level == 1) {
                // The extended headers count as data: walk their chain.
                for (std::size_t next = le(file, data - 2, 2); next != 0;
                     next = le(file, data + next - 2, 2)) {
                    data += next;
                    compressed -= next;
                }
            }
        }
        m.stream.assign(file.begin() + data, file.begin() + data + compressed);
        members.push_back(std::move(m));
        at = data + compressed;
    }
    return members;
}

// The reference: liblhasa's decoder over the same stream.
std::string lhasaDecode(const RawMember& m) {
    struct Input {
        const Bytes* data;
        std::size_t at = 0;
    } input{&m.stream};
    auto pull = [](void* buf, std::size_t len, void* user) -> std::size_t {
        auto* in = static_cast<Input*>(user);
        const std::size_t n = std::min(len, in->data->size() - in->at);
        std::memcpy(buf, in->data->data() + in->at, n);
        in->at += n;
        return n;
    };
    std::string name = m.method;
    LHADecoder* decoder =
        lha_decoder_new(lha_decoder_for_name(name.data()), pull, &input, m.originalSize);
    std::string out(m.originalSize, '\0');
    out.resize(lha_decoder_read(decoder, reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
    lha_decoder_free(decoder);
    return out;
}

std::uint16_t crcOf(const std::string& data) {
    return kiri::lha::Crc16::of(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

// "0101 1" -> bytes, MSB first, zero-padded to a byte; blanks are ignored.
Bytes bits(std::string_view text) {
    Bytes out;
    int used = 8;
    for (char c : text) {
        if (c != '0' && c != '1') {
            continue;
        }
        if (used == 8) {
            out.push_back(0);
            used = 0;
        }
        if (c == '1') {
            out.back() |= static_cast<std::uint8_t>(0x80 >> used);
        }
        ++used;
    }
    return out;
}

const Feed feeds[] = {{}, {1, 1 << 16}, {SIZE_MAX, 1}, {1, 1}, {3, 4093}};

} // namespace

TEST(Decoder, KnownStreams) {
    struct Case {
        const char* method;
        const char* stream;
        std::string expected;
    };
    const Case cases[] = {
        {"-lh5-", "00 02 20 04 30 71 36 48 40 10", "aaaaaaaaaa"},
        {"-lh7-", "00 02 20 04 30 71 36 48 40 04", "aaaaaaaaaa"},
        {"-lh5-", "00 01 00 00 04 10 00", "A"},
        {"-lh5-", "00 04 28 05 30 71 37 91 d0 21 b0", "abcabcabcabc"},
        // -lh4- and -lh6- share the -lh5- and -lh7- bit layouts.
        {"-lh4-", "00 02 20 04 30 71 36 48 40 10", "aaaaaaaaaa"},
        {"-lh6-", "00 02 20 04 30 71 36 48 40 04", "aaaaaaaaaa"},
        {"-lhx-", "00 02 20 04 30 71 36 48 40 04", "aaaaaaaaaa"},
    };
    for (const Case& c : cases) {
        for (const Feed& feed : feeds) {
            EXPECT_EQ(decode(c.method, hex(c.stream), c.expected.size(), feed), c.expected)
                << c.method << " " << c.stream << " in " << feed.inPiece << " out "
                << feed.outPiece;
        }
    }
}

TEST(Decoder, MatchesAreClippedAtTheOriginalSize) {
    // The stream's match would produce 9 bytes after the literal.
    EXPECT_EQ(decode("-lh5-", hex("00 02 20 04 30 71 36 48 40 10"), 4), "aaaa");
}

TEST(Decoder, HugeOriginalSizes) {
    // Sizes near 2^64 (64-bit header fields) must not wrap any arithmetic.
    for (const char* method : {"-lh5-", "-lh7-", "-lh0-", "-lh1-"}) {
        for (std::uint64_t size : {UINT64_MAX, UINT64_MAX - 5, std::uint64_t{1} << 63}) {
            EXPECT_THROW(decode(method, hex("00 02 20 04 30 71 36 48 40 10"), size), MemberError)
                << method << " " << size;
        }
    }
}

TEST(Decoder, VectorArchives) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(KIRI_LHA_VECTORS)) {
        if (entry.path().extension() != ".lzh") {
            continue;
        }
        const auto members = readMembers(entry.path());
        ASSERT_EQ(members.size(), 1u) << entry.path();
        const RawMember& m = members[0];
        const std::string reference = lhasaDecode(m);
        for (const Feed& feed : feeds) {
            const std::string out = decode(m.method, m.stream, m.originalSize, feed);
            EXPECT_EQ(out, reference) << entry.path();
            EXPECT_EQ(crcOf(out), m.crc) << entry.path();
        }
        ++count;
    }
    EXPECT_GE(count, 8);
}

TEST(Decoder, CopiesFromBeforeTheStartGiveSpaces) {
    const auto members = readMembers(fs::path(KIRI_LHA_VECTORS) / "prefill_spaces_lh5.lzh");
    ASSERT_EQ(members.size(), 1u);
    const std::string out = decode("-lh5-", members[0].stream, members[0].originalSize);
    EXPECT_EQ(crcOf(out), members[0].crc);
    EXPECT_NE(out.find("    "), std::string::npos);
}

// Streams from another implementation's encoder: several blocks, long
// matches, distances across the whole window of each method.
TEST(Decoder, ArchivesMadeByJlha) {
    KIRI_REQUIRE_PROGRAM("jlha");
    kiri::test::TempDir dir;
    const std::string random = kiri::test::randomBytes(60000, 7);
    const std::map<std::string, std::string> files = {
        {"text.txt", kiri::test::sampleText(400000, 1)},
        {"random.bin", kiri::test::randomBytes(70000, 2)},
        // The same random run again 60000 bytes later: only a 64 KiB window reaches.
        {"far.bin", random + kiri::test::sampleText(3000, 3) + random},
        {"runs.bin", std::string(5000, 'x') + "abc" + std::string(70000, '\0') + "abc"},
    };
    kiri::test::makeTree(dir.path(), files);
    for (const char* option : {"ao5", "ao6", "ao7"}) {
        const fs::path archive = dir / (std::string(option) + ".lzh");
        std::vector<std::string> argv = {"jlha", std::string(option) + "q", archive.string()};
        for (const auto& [name, content] : files) {
            argv.push_back(name);
        }
        const auto result = kiri::test::runProcess(argv, dir.path());
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        const auto members = readMembers(archive);
        ASSERT_EQ(members.size(), files.size());
        std::size_t expected = 0;
        for (const RawMember& m : members) {
            const std::string out = decode(m.method, m.stream, m.originalSize);
            EXPECT_EQ(crcOf(out), m.crc) << option << " " << m.method;
            // Several names may map to one content; compare with the file whose size matches.
            const auto file = std::find_if(files.begin(), files.end(), [&](const auto& f) {
                return f.second.size() == m.originalSize;
            });
            ASSERT_NE(file, files.end());
            EXPECT_TRUE(out == file->second) << option << " " << file->first;
            ++expected;
        }
        EXPECT_EQ(expected, files.size());
        // Fed and drained in small pieces, the text member decodes the same.
        const RawMember& text = *std::find_if(
            members.begin(), members.end(), [](const auto& m) { return m.originalSize == 400000; });
        EXPECT_EQ(text.method, "-lh" + std::string(1, option[2]) + "-");
        EXPECT_TRUE(decode(text.method, text.stream, text.originalSize, {1, 1}) ==
                    files.at("text.txt"))
            << option;
        EXPECT_TRUE(decode(text.method, text.stream, text.originalSize, {5, 77777}) ==
                    files.at("text.txt"))
            << option;
        if (text.method == "-lh7-") {
            // -lhx- differs only in allowing more position codes and a larger
            // window, so every -lh7- stream is also an -lhx- stream.
            for (const RawMember& m : members) {
                if (m.method == "-lh7-") {
                    EXPECT_EQ(crcOf(decode("-lhx-", m.stream, m.originalSize)), m.crc);
                }
            }
        }
    }
}

TEST(Decoder, CorruptStreamsAreMemberErrors) {
    // Pieces of the "aaaaaaaaaa" stream, taken apart as in its bit listing.
    const std::string block = "0000000000000010";
    const std::string tTable = "00100 000 000 001 00 001";
    const std::string cTable = "100000111 0 001001101 1 0 010010000 1";
    const std::string pTable = "0000 0000";
    const std::string symbols = "0 1";
    struct Case {
        const char* what;
        std::string stream;
        std::uint64_t originalSize;
        const char* message;
    };
    const Case cases[] = {
        {"block of zero symbols", "0000000000000000" + tTable + cTable + pTable + symbols, 10,
         "empty block"},
        {"over-full t-table", block + "00011 001 001 001 00" + cTable + pTable, 10, "Huffman"},
        {"code length 17", block + "00100 111 1111111111 0" + cTable, 10, "Huffman"},
        {"t count over 19", block + "10100" + cTable, 10, "Huffman"},
        {"t single symbol over 18", block + "00000 10011" + cTable, 10, "Huffman"},
        {"skip past the count", block + "00011 000 000 001 01" + cTable, 10, "Huffman"},
        {"zero run past the count", block + tTable + "100000111 0 111111111" + pTable, 10,
         "Huffman"},
        {"c count over 510", block + tTable + "111111111" + pTable, 10, "Huffman"},
        {"c single symbol 510", block + "00000 00011" + "000000000 111111110" + pTable, 10,
         "Huffman"},
        {"incomplete c-table", block + tTable + "000000001 1" + pTable, 10, "Huffman"},
        {"all-zero c-table", block + tTable + "000010100 0 000000000" + pTable, 10, "Huffman"},
        {"p count over 14", block + tTable + cTable + "1111", 10, "Huffman"},
        {"p single symbol 14", block + tTable + cTable + "0000 1110", 10, "Huffman"},
        {"incomplete p-table", block + tTable + cTable + "0010 001 000", 10, "Huffman"},
        {"second block missing", block + tTable + cTable + pTable + symbols, 11, "end early"},
        {"nothing at all", "", 10, "end early"},
    };
    for (const Case& c : cases) {
        for (const Feed& feed : {Feed{}, Feed{1, 1}}) {
            try {
                decode("-lh5-", bits(c.stream), c.originalSize, feed);
                ADD_FAILURE() << c.what << ": no error";
            } catch (const MemberError& e) {
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                    << c.what << ": " << e.what();
            }
        }
    }
    // The pieces put together are the valid stream.
    EXPECT_EQ(decode("-lh5-", bits(block + tTable + cTable + pTable + symbols), 10), "aaaaaaaaaa");
}

TEST(Decoder, AFailedDecoderStaysFailed) {
    // A corrupt table in the second block, after a good first block.
    const Bytes stream = hex("00 02 20 04 30 71 36 48 40 10 ff ff ff ff ff ff");
    MemorySource source(stream);
    auto decoder = createDecoder("-lh5-", source, stream.size(), 20);
    std::vector<std::uint8_t> out(20);
    EXPECT_THROW(decoder->read(out.data(), out.size()), MemberError);
    EXPECT_THROW(decoder->read(out.data(), out.size()), MemberError);
}

TEST(Decoder, TruncatedStreamsAreMemberErrors) {
    for (const char* name : {"abc12_lh5.lzh", "prefill_spaces_lh5.lzh", "x_all_single.lzh"}) {
        const RawMember m = readMembers(fs::path(KIRI_LHA_VECTORS) / name).at(0);
        for (std::size_t cut = 0; cut < m.stream.size(); ++cut) {
            // Cut by the stored size, and by a file that ends early.
            Bytes shorter(m.stream.begin(), m.stream.begin() + cut);
            EXPECT_THROW(decode(m.method, m.stream, m.originalSize, {}, cut), MemberError)
                << name << " cut at " << cut;
            MemorySource source(shorter);
            auto decoder = createDecoder(m.method, source, m.stream.size(), m.originalSize);
            std::vector<std::uint8_t> out(m.originalSize);
            EXPECT_THROW(
                {
                    while (decoder->read(out.data(), out.size()) != 0) {
                    }
                },
                MemberError)
                << name << " file ends at " << cut;
        }
    }
}

TEST(Decoder, StoredMethods) {
    const Bytes data = hex("00 01 02 ff fe 41");
    for (const char* method : {"-lh0-", "-lz4-", "-pm0-"}) {
        for (const Feed& feed : feeds) {
            EXPECT_EQ(decode(method, data, data.size(), feed), "\x00\x01\x02\xff\xfe\x41"s)
                << method;
        }
        // Stored data shorter than the original size.
        EXPECT_THROW(decode(method, data, data.size() + 1), MemberError) << method;
    }
    // PMarc pads its stored data; only the original size is produced.
    EXPECT_EQ(decode("-pm0-", data, 4), "\x00\x01\x02\xff"s);
}

TEST(Decoder, EmptyMembersNeedNoData) {
    for (const char* method : {"-lh0-", "-lh1-", "-lh5-", "-lh6-", "-lh7-", "-lhx-", "-lzs-",
                               "-lz5-", "-pm0-", "-pm1-", "-pm2-"}) {
        EXPECT_EQ(decode(method, {}, 0), "") << method;
    }
}

TEST(Decoder, KnownAndUnknownMethods) {
    for (const char* method : {"-lh0-", "-lh1-", "-lh4-", "-lh5-", "-lh6-", "-lh7-", "-lhx-",
                               "-lzs-", "-lz4-", "-lz5-", "-pm0-", "-pm1-", "-pm2-"}) {
        EXPECT_TRUE(isDecodable(method)) << method;
    }
    MemorySource source({});
    for (const char* method : {"-lhd-", "-xyz-", "", "-lh5", "-LH5-"}) {
        EXPECT_FALSE(isDecodable(method)) << method;
        EXPECT_EQ(createDecoder(method, source, 0, 10), nullptr) << method;
    }
    // liblhasa has no decoder for these; an empty member is no exception.
    for (const char* method : {"-lh2-", "-lh3-", "-lk7-"}) {
        EXPECT_EQ(isDecodable(method), createDecoder(method, source, 0, 0) != nullptr) << method;
    }
}

// LArc streams built by hand: literals, and a copy from the window position
// where writing began, which repeats the byte just written.
TEST(Decoder, LarcMethodsThroughLiblhasa) {
    // -lz5-: a flag byte (LSB first; 1 = literal), then 'a', then the match
    // at window position 0xFEE, length 2 + 3.
    for (const Feed& feed : feeds) {
        EXPECT_EQ(decode("-lz5-", hex("01 61 ee f2"), 6, feed), "aaaaaa");
        EXPECT_EQ(decode("-lz5-", hex("ff 6b 69 72 69 2d 6c 7a 35"), 8, feed), "kiri-lz5");
    }
    // -lzs-: 1 + 8-bit literal, 0 + 11-bit position (2031) + 4-bit length - 2.
    const Bytes lzs = bits("1 01100001 1 01100010 0 11111101111 0010");
    for (const Feed& feed : feeds) {
        EXPECT_EQ(decode("-lzs-", lzs, 6, feed), "ababab");
    }
    EXPECT_THROW(decode("-lzs-", lzs, 7), MemberError);
}

// No producer of -lh1- or PMarc data is at hand: check that their decoders
// are wired and that garbage or missing data fails cleanly.
TEST(Decoder, LegacyMethodsSurviveGarbage) {
    for (const char* method : {"-lh1-", "-lzs-", "-lz5-", "-pm1-", "-pm2-"}) {
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            const std::string garbage = kiri::test::randomBytes(200, seed);
            try {
                const std::string out =
                    decode(method, Bytes(garbage.begin(), garbage.end()), 5000, {7, 333});
                EXPECT_EQ(out.size(), 5000u) << method;
            } catch (const MemberError&) {
            }
        }
        EXPECT_THROW(decode(method, {}, 100), MemberError) << method;
        // A few bytes declaring gigabytes: liblhasa's -pm1- decoder would go
        // on making data from nothing for minutes.
        for (const char* stream :
             {"ff ff ff ff ff ff ff ff ff ff ff", "d5 d5 d5 d5 d5 d5 10 00 01 fd d5"}) {
            EXPECT_THROW(decode(method, hex(stream), 0x702d000c), MemberError) << method;
        }
    }
}

TEST(Decoder, DeclaredSizesDoNotSizeBuffers) {
    const Bytes stream = hex("00 02 20 04 30 71 36 48 40 10");
    for (const char* method : {"-lh0-", "-lh1-", "-lh4-", "-lh5-", "-lh6-", "-lh7-", "-lhx-",
                               "-lzs-", "-lz5-", "-pm1-", "-pm2-"}) {
        largestAllocation = 0;
        MemorySource source(stream);
        try {
            auto decoder =
                createDecoder(method, source, std::uint64_t{1} << 40, std::uint64_t{1} << 42);
            std::vector<std::uint8_t> out(4096);
            while (decoder->read(out.data(), out.size()) != 0) {
            }
            ADD_FAILURE() << method << ": 4 TiB from 10 bytes";
        } catch (const MemberError&) {
        }
        EXPECT_LT(largestAllocation, 2u << 20) << method;
    }
}
