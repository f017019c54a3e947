// Expansion speed of our LZH decoders beside liblhasa's and bsdtar's, in the
// same run over the same archives.
//
//   lzh-decode-bench [-n RUNS] ARCHIVE...
//
// For each archive, every member's stream is decoded (with the CRC-16 that
// extraction computes) by our decoder and by liblhasa's decoder, both from
// the archive read into memory anew for each run, and `bsdtar -xOf ARCHIVE`
// is run with its output discarded. The best of RUNS is kept. Figures are
// MB/s of original data and the ratio of our speed to each peer's.

#include "lha/Error.h"
#include "lha/codec/Crc16.h"
#include "lha/codec/Decoder.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <lha_decoder.h>
#include <map>
#include <set>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Times three ways of expanding the same LZH archives and prints a table row for each archive. An
// untimed first read in main parses the headers into a list of member positions. The two
// in-process decoders get that list, reread the file and slice it by those positions, so the
// archive must not change while the program runs. The bsdtar process gets only the path. Each
// contender runs as a lambda that leaves its failure count or exit status in a local of main,
// where the last run's value stays.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

struct RawMember {
    std::string method;
    std::size_t offset = 0; // of the stream in the archive
    std::size_t compressedSize = 0;
    std::uint64_t originalSize = 0;
    std::uint16_t crc = 0;
};

// The size comes from seeking to the end, so the path must name a seekable file; a pipe will not
// do.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    in.seekg(0, std::ios::end);
    Bytes data(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return data;
}

// Reads a little-endian number by starting at the highest byte and shifting down: the bytes 34 12
// (hex) with width 2 give 0x1234. Widths above 4 would overflow the result. The bounds check here
// is what turns a cut-off header into an error.
std::uint32_t le(const Bytes& b, std::size_t at, int width) {
    if (at + width > b.size()) {
        throw std::runtime_error("truncated header");
    }
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) {
        v = (v << 8) | b[at + i];
    }
    return v;
}

// The members of an archive of level-0, 1 or 2 headers without a stub.
std::vector<RawMember> readMembers(const Bytes& file) {
    std::vector<RawMember> members;
    std::size_t at = 0;
    // A zero byte where a header would start ends the archive. The 22-byte minimum also covers the
    // direct reads of bytes 20 and 21 below, which do not go through le and its check.
    while (at + 22 <= file.size() && file[at] != 0) {
        // The level byte sits at offset 20 in all three layouts, so it can be read before the
        // layout is known.
        const int level = file[at + 20];
        RawMember m;
        m.method.assign(file.begin() + at + 2, file.begin() + at + 7);
        std::uint64_t compressed = le(file, at + 7, 4);
        m.originalSize = le(file, at + 11, 4);
        std::size_t data = 0;
        if (level == 2) {
            // In level 2 the first two bytes give the size of the whole header, so the stream
            // starts that far from its beginning.
            data = at + le(file, at, 2);
            m.crc = static_cast<std::uint16_t>(le(file, at + 21, 2));
        } else if (level <= 1) {
            // The name length is at offset 21 and the name follows it, which moves the CRC. With
            // an 8-character name the CRC is at offset 30.
            m.crc = static_cast<std::uint16_t>(le(file, at + 22 + file[at + 21], 2));
            // The first byte counts the header without its own first two bytes. A level-0 header
            // with an 8-character name and nothing after the CRC stores 30, and its stream starts
            // at offset 32.
            data = at + 2 + file[at];
            if (level == 1) {
                for (std::size_t next = le(file, data - 2, 2); next != 0;
                     next = le(file, data + next - 2, 2)) {
                    data += next;
                    compressed -= next;
                }
            }
        } else {
            throw std::runtime_error("header level " + std::to_string(level));
        }
        m.offset = data;
        m.compressedSize = static_cast<std::size_t>(compressed);
        // The decoders later form pointers from offset and size without checking them again, so a
        // bad range has to be refused here.
        if (m.offset + m.compressedSize > file.size()) {
            throw std::runtime_error("member past the end of the file");
        }
        // Directory entries have no stream to decode. They are left out of the list and so of the
        // member count, but the position still moves past them.
        if (m.method != "-lhd-") {
            members.push_back(m);
        }
        at = data + compressed;
    }
    return members;
}

// Feeds our decoder from memory. It does not own the bytes, so the buffer they lie in must outlive
// it.
class SpanSource : public kiri::lha::ByteSource {
public:
    SpanSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t read(std::uint8_t* out, std::size_t size) override {
        // Taking the smaller of the two keeps at_ from passing size_, so the subtraction cannot
        // wrap. Once the bytes are used up, each read returns 0.
        const std::size_t n = std::min(size, size_ - at_);
        std::memcpy(out, data_ + at_, n);
        at_ += n;
        return n;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Both decoders are offered an output buffer of this size, so it makes no difference between their
// times.
constexpr std::size_t pieceSize = 64 * 1024;

// Our decoders: returns the number of members whose CRC did not match.
int decodeOurs(const std::string& path, const std::vector<RawMember>& members) {
    const Bytes file = readFile(path);
    std::vector<std::uint8_t> piece(pieceSize);
    int bad = 0;
    for (const RawMember& m : members) {
        SpanSource source(file.data() + m.offset, m.compressedSize);
        auto decoder = kiri::lha::createDecoder(m.method, source, m.compressedSize, m.originalSize);
        kiri::lha::Crc16 crc;
        while (const std::size_t n = decoder->read(piece.data(), piece.size())) {
            crc.update(piece.data(), n);
        }
        // The comparison adds 1 for a mismatch and 0 for a match.
        bad += crc.value() != m.crc;
    }
    return bad;
}

// The read position for lhasaPull. liblhasa passes its callback a plain pointer, so this takes the
// place that SpanSource has for our decoder.
struct LhasaInput {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

// liblhasa calls this whenever it needs more compressed bytes; a return of 0 tells it that the
// input has ended.
std::size_t lhasaPull(void* buffer, std::size_t size, void* user) {
    auto* in = static_cast<LhasaInput*>(user);
    const std::size_t n = std::min(size, in->size - in->at);
    std::memcpy(buffer, in->data + in->at, n);
    in->at += n;
    return n;
}

// liblhasa's decoders, which compute the CRC as they go.
int decodeLhasa(const std::string& path, const std::vector<RawMember>& members) {
    const Bytes file = readFile(path);
    std::vector<std::uint8_t> piece(pieceSize);
    int bad = 0;
    for (const RawMember& m : members) {
        LhasaInput input{file.data() + m.offset, m.compressedSize};
        // lha_decoder_for_name takes a non-const char pointer, so it gets a copy of the name.
        std::string name = m.method;
        LHADecoder* decoder = lha_decoder_new(lha_decoder_for_name(name.data()), lhasaPull, &input,
                                              static_cast<std::size_t>(m.originalSize));
        // The body is empty because the output is not needed: the decoder has already added it to
        // its CRC.
        while (lha_decoder_read(decoder, piece.data(), piece.size()) != 0) {
        }
        // The CRC is kept inside the decoder, so it must be fetched before the decoder is freed.
        bad += lha_decoder_get_crc(decoder) != m.crc;
        lha_decoder_free(decoder);
    }
    return bad;
}

// Returns bsdtar's exit code, or -1 when it could not be started or did not exit normally. The
// path goes straight into the argument list with no shell between, so spaces and quotes in it need
// no escaping. The time measured around this call includes starting the process.
int runBsdtar(const std::string& path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The argument array needs writable char pointers, so the strings are held in locals that last
    // until the spawn.
    std::string program = "bsdtar", option = "-xOf", archive = path;
    char* argv[] = {program.data(), option.data(), archive.data(), nullptr};
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, "bsdtar", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps the shortest time, the one least disturbed by other work on the machine. It needs at least
// one run, or the 1e30 start value comes back; main sees to that.
template <typename Run> double bestSeconds(int runs, Run run) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::vector<std::string> archives;
    for (int i = 1; i < argc; ++i) {
        // A -n with nothing after it fails this test and is taken as an archive name.
        if (std::strcmp(argv[i], "-n") == 0 && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, so "-n abc" means one run.
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            archives.push_back(argv[i]);
        }
    }
    if (archives.empty()) {
        std::fprintf(stderr, "usage: lzh-decode-bench [-n RUNS] ARCHIVE...\n");
        return 2;
    }
    std::printf("%-28s %-12s %7s %8s %9s %9s %9s %8s %8s\n", "archive", "methods", "members", "MB",
                "ours", "liblhasa", "bsdtar", "/lhasa", "/bsdtar");
    int status = 0;
    for (const std::string& path : archives) {
        // The try block is inside the loop, so an unreadable or malformed archive is reported and
        // the next one is still measured.
        try {
            const Bytes file = readFile(path);
            const std::vector<RawMember> members = readMembers(file);
            std::uint64_t total = 0;
            std::set<std::string> methods;
            for (const RawMember& m : members) {
                total += m.originalSize;
                // Cuts "-lh5-" down to "lh5"; the set drops repeats and sorts the names for the
                // table.
                methods.insert(m.method.substr(1, 3));
            }
            std::string methodList;
            for (const std::string& m : methods) {
                methodList += (methodList.empty() ? "" : ",") + m;
            }
            int bad = 0;
            const double ours = bestSeconds(runs, [&] { bad = decodeOurs(path, members); });
            int lhasaBad = 0;
            const double lhasa = bestSeconds(runs, [&] { lhasaBad = decodeLhasa(path, members); });
            int tarStatus = 0;
            const double tar = bestSeconds(runs, [&] { tarStatus = runBsdtar(path); });
            const double mb = static_cast<double>(total) / 1e6;
            // The ratios divide times, peer over ours, which equals our speed over the peer's
            // because the amount of data is the same. For 100 MB in 0.2 s by ours and 0.5 s by
            // liblhasa, the speeds are 500 and 200 and the ratio is 2.50.
            std::printf("%-28s %-12s %7zu %8.1f %9.1f %9.1f %9.1f %8.2f %8.2f%s%s%s\n",
                        baseName(path).c_str(), methodList.c_str(), members.size(), mb, mb / ours,
                        mb / lhasa, mb / tar, lhasa / ours, tar / ours,
                        bad ? "  OUR CRC ERRORS" : "", lhasaBad ? "  liblhasa CRC errors" : "",
                        tarStatus ? "  bsdtar failed" : "");
            // Only our own CRC mismatches make the exit status 1; trouble in a peer is just noted
            // in its row. The OR keeps an earlier archive's failure.
            status |= bad != 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
            status = 1;
        }
    }
    std::printf("(MB/s of original data, best of %d; ratios are our speed over the peer's)\n",
                runs);
    return status;
}
