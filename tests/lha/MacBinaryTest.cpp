// MacLHA members that begin with a MacBinary header: extracted as the fork
// the header keeps and listed by that size, exactly where lhasa unwraps
// them; a header that fails any check leaves the member whole.
#include "LzhBytes.h"
#include "lha/CommandInterpreter.h"
#include "lha/codec/Encoder.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <cstring>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace kiri::lha;
using kiri::test::readFile;
using kiri::test::TempDir;
namespace lzh = kiri::test::lzh;

namespace {

constexpr std::uint32_t memberTime = 1600000000;
// The same moment as a Mac time (seconds since 1904) in the tests' zone, Asia/Tokyo.
constexpr std::uint32_t macTime = memberTime + 2082844800u + 9 * 3600;

void putBe32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        s[at + i] = static_cast<char>(v >> (24 - 8 * i));
    }
}

struct Wrapper {
    std::string name; // as the header names the file
    std::string dataFork;
    std::string resourceFork;
    std::uint32_t modified = macTime;
    std::vector<std::pair<std::size_t, char>> pokes; // bytes changed in the header
    std::uint32_t declaredDataFork = 0;              // instead of the data fork's size
};

Wrapper wrapper(std::string name, std::string dataFork, std::string resourceFork) {
    Wrapper w;
    w.name = std::move(name);
    w.dataFork = std::move(dataFork);
    w.resourceFork = std::move(resourceFork);
    return w;
}

// The header MacLHA writes, then the data fork and the resource fork, padded
// to 128 bytes.
std::string wrapped(const Wrapper& w) {
    std::string h(128, '\0');
    h[1] = static_cast<char>(w.name.size());
    h.replace(2, w.name.size(), w.name);
    h.replace(0x41, 8, "TEXTttxt");
    putBe32(h, 0x53,
            w.declaredDataFork ? w.declaredDataFork
                               : static_cast<std::uint32_t>(w.dataFork.size()));
    putBe32(h, 0x57, static_cast<std::uint32_t>(w.resourceFork.size()));
    putBe32(h, 0x5b, w.modified);
    putBe32(h, 0x5f, w.modified);
    for (const auto& [at, value] : w.pokes) {
        h[at] = value;
    }
    std::string bytes = h + w.dataFork + w.resourceFork;
    bytes.resize((bytes.size() + 127) / 128 * 128, '\0');
    return bytes;
}

class StringSource : public ByteSource {
public:
    explicit StringSource(const std::string& text) : text_(text) {}
    std::size_t read(std::uint8_t* data, std::size_t size) override {
        const std::size_t n = std::min(size, text_.size() - pos_);
        std::memcpy(data, text_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    const std::string& text_;
    std::size_t pos_ = 0;
};

class StringSink : public ByteSink {
public:
    void write(const std::uint8_t* data, std::size_t size) override {
        text.append(reinterpret_cast<const char*>(data), size);
    }
    std::string text;
};

struct Case {
    std::string what;
    std::string directory; // raw, without the trailing separator
    std::string name;      // raw, as the member's header stores it
    std::string content;   // the member's data
    std::string extracted; // what a reader that unwraps writes
    std::string method = "-lh0-";
    char os = 'm';
};

// A level-2 member: the name, the directory and `content` stored or
// compressed with -lh5-.
std::string member(const Case& c) {
    lzh::Fields fields = lzh::stored(c.content);
    fields.time = memberTime;
    std::string data = c.content;
    if (c.method == "-lh5-") {
        StringSource in(c.content);
        StringSink out;
        encode("-lh5-", in, out, c.content.size() * 2 + 1024);
        data = out.text;
        fields.method = c.method;
        fields.packed = static_cast<std::uint32_t>(data.size());
    }
    std::vector<lzh::Record> records = {{0x01, c.name}};
    if (!c.directory.empty()) {
        records.push_back({0x02, c.directory + "\xFF"});
    }
    return lzh::level2(fields, c.os, records) + data;
}

std::vector<Case> cases() {
    const std::string text = kiri::test::sampleText(3000, 1);
    const std::string resource = kiri::test::randomBytes(700, 2);
    const std::string note = "a short note\n";
    // A member extracted whole, the header left in it.
    const auto whole = [](std::string what, std::string name, std::string content, char os = 'm') {
        Case c;
        c.what = std::move(what);
        c.name = std::move(name);
        c.content = std::move(content);
        c.extracted = c.content;
        c.os = os;
        return c;
    };
    Wrapper renamed = wrapper("Another name", note, resource);
    Wrapper macBinaryII = wrapper("MacBinary II", note, resource);
    macBinaryII.pokes = {{0x7a, '\x81'}, {0x7b, '\x81'}, {0x7c, '\x12'}, {0x7d, '\x34'}};
    Wrapper oldVersion = wrapper("Old version", note, resource);
    oldVersion.pokes = {{0, '\x01'}};
    Wrapper nameTail = wrapper("Name tail", note, resource);
    nameTail.pokes = {{0x40, 'x'}};
    Wrapper wrongSize = wrapper("Wrong size", note, resource);
    wrongSize.declaredDataFork = static_cast<std::uint32_t>(note.size() + 300);
    Wrapper farTime = wrapper("Far time", note, resource);
    farTime.modified = macTime + 15 * 3600;
    return {
        {"data and resource fork, compressed", "Mac Folder", "Read Me",
         wrapped(wrapper("Read Me", text, resource)), text, "-lh5-"},
        {"data fork only", "", "Stored", wrapped(wrapper("Stored", note, "")), note},
        {"a Shift-JIS name", "", "\x93\xfa\x96\x7b.txt",
         wrapped(wrapper("\x93\xfa\x96\x7b.txt", note, resource)), note},
        // Without a data fork the resource fork is the file.
        {"resource fork only", "", "Icon", wrapped(wrapper("Icon", "", resource)), resource},
        whole("another name in the header", "Renamed", wrapped(renamed)),
        whole("MacBinary II fields", "MacBinary II", wrapped(macBinaryII)),
        whole("old version byte", "Old version", wrapped(oldVersion)),
        whole("bytes after the name", "Name tail", wrapped(nameTail)),
        whole("forks longer than the member", "Wrong size", wrapped(wrongSize)),
        whole("time beyond any zone", "Far time", wrapped(farTime)),
        whole("not MacLHA's OS id", "Unix", wrapped(wrapper("Unix", note, resource)), 'U'),
        whole("shorter than a header", "Short", std::string(100, 'z')),
    };
}

fs::path writeArchive(const TempDir& dir, const std::vector<Case>& all) {
    std::string bytes;
    for (const Case& c : all) {
        bytes += member(c);
    }
    bytes += '\0';
    const fs::path archive = dir / "mac.lzh";
    kiri::test::writeFile(archive, bytes);
    return archive;
}

// The original-size column of each member's information line, by path.
std::map<std::string, std::uint64_t> listedSizes(const std::string& listing) {
    std::map<std::string, std::uint64_t> sizes;
    std::size_t pos = listing.find("\n----");
    pos = listing.find('\n', pos + 1) + 1;
    while (pos < listing.size() && listing.compare(pos, 4, "----") != 0) {
        const std::size_t pathEnd = listing.find('\n', pos);
        const std::size_t lineEnd = listing.find('\n', pathEnd + 1);
        sizes[listing.substr(pos, pathEnd - pos)] = std::stoull(listing.substr(pathEnd + 1, 24));
        pos = lineEnd + 1;
    }
    return sizes;
}

std::string shownPath(const Case& c) {
    const std::string name = c.name == "\x93\xfa\x96\x7b.txt" ? "日本.txt" : c.name;
    return c.directory.empty() ? name : c.directory + "/" + name;
}

} // namespace

TEST(MacBinary, MembersAreExtractedAsLhasaExtractsThem) {
    Session session;
    KIRI_REQUIRE_PROGRAM("lhasa");
    TempDir dir;
    const std::vector<Case> all = cases();
    const fs::path archive = writeArchive(dir, all);

    const CommandResult ours = runCommand(session, "x " + archive.string() + " ours/", dir.path());
    ASSERT_EQ(ours.status, 0) << ours.output;
    const CommandResult tested = runCommand(session, "t " + archive.string(), dir.path());
    EXPECT_EQ(tested.status, 0) << tested.output; // the CRC covers the whole member
    fs::create_directory(dir / "lhasa");
    const auto peer = kiri::test::runLhasa({"xq", archive.string()}, dir / "lhasa");
    ASSERT_EQ(peer.exitCode, 0) << peer.err;
    for (const Case& c : all) {
        const std::string raw = c.directory.empty() ? c.name : c.directory + "/" + c.name;
        EXPECT_EQ(readFile(dir / "ours" / shownPath(c)), c.extracted) << c.what;
        EXPECT_EQ(readFile(dir / "lhasa" / raw), c.extracted) << c.what << " (lhasa)";
    }
}

TEST(MacBinary, ListingShowsTheSizeThatIsExtracted) {
    Session session;
    TempDir dir;
    const std::vector<Case> all = cases();
    const fs::path archive = writeArchive(dir, all);
    std::uint64_t total = 0;
    for (const Case& c : all) {
        total += c.extracted.size();
    }
    // Read member by member, then through the index the first run left.
    for (const std::string command : {"l -x ", "v ", "l -x "}) {
        const CommandResult listed = runCommand(session, command + archive.string() + " ");
        ASSERT_EQ(listed.status, 0) << listed.output;
        const auto sizes = listedSizes(listed.output);
        ASSERT_EQ(sizes.size(), all.size()) << listed.output;
        for (const Case& c : all) {
            EXPECT_EQ(sizes.at(shownPath(c)), c.extracted.size()) << command << c.what;
        }
        // The totals line: the count in six columns, " files ", the sizes' sum
        // ending at column 23.
        const std::size_t totals = listed.output.rfind("-\n") + 2;
        EXPECT_EQ(std::stoull(listed.output.substr(totals + 13, 11)), total) << listed.output;
    }
    // A named member is listed by the same size.
    const CommandResult named = runCommand(session, "l -x " + archive.string() + " \"Read Me\"");
    ASSERT_EQ(named.status, 0) << named.output;
    EXPECT_EQ(listedSizes(named.output).at("Mac Folder/Read Me"), all[0].extracted.size());
}
