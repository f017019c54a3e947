// Archives we write, every method and header level, listed and extracted by
// the other LZH readers (lhasa, 7-Zip, libarchive's bsdtar) byte for byte.
#include "lha/Archive.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kiri::lha;
using kiri::test::ProcessResult;
using kiri::test::readTree;
using kiri::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Built once and shared by all parameter runs. A path ending in "/" is a directory with empty
// content. The map sorts by path, so "src/" comes before "src/lib/" and both before the files in
// them, which gives writeArchive its directories-first order.
const std::map<std::string, std::string>& sourceTree() {
    static const std::map<std::string, std::string> tree = {
        {"README.TXT", kiri::test::sampleText(3000, 1)},
        {"big.txt", kiri::test::sampleText(300000, 2)},
        {"random.bin", kiri::test::randomBytes(20000, 3)}, // stored: does not shrink
        {"empty", ""},
        {"one", "1"},
        {"src/", ""},
        {"src/lib/", ""},
        {"src/lib/util.c", kiri::test::sampleText(5000, 4)},
        {"src/main.c", kiri::test::sampleText(8000, 5)},
    };
    return tree;
}

constexpr std::time_t fileTime = 1600000000; // an even second: DOS times hold it

// Filled through a reference, because the ASSERT in writeArchive needs a function that returns
// void.
struct Written {
    fs::path archive;
    fs::path source;
};

// Writes the tree with our library, directories first as the command does.
void writeArchive(const TempDir& dir, const std::string& method, int level, Written& out) {
    out.source = dir / "src-tree";
    kiri::test::makeTree(out.source, sourceTree());
    UpdateRequest request;
    for (const auto& [path, content] : sourceTree()) {
        const fs::path file = out.source / path;
        const timespec t[2] = {{fileTime, 0}, {fileTime, 0}};
        // Times are set after makeTree has finished: creating a file inside a directory would move
        // that directory's time on again.
        utimensat(AT_FDCWD, file.c_str(), t, 0);
        request.add.push_back({file, path});
    }
    WriteOptions options;
    options.method = method;
    options.headerLevel = level;
    out.archive = dir / "out.lzh";
    const UpdateResult result = updateArchive(out.archive, request, options);
    // The streamed part runs just when the check fails, so front() is not called on an empty list.
    ASSERT_TRUE(result.failures.empty()) << result.failures.front();
}

// Puts each program's own command syntax behind the same two calls. The program string also serves
// as the name to look up and as part of the output directory's name.
struct Peer {
    const char* program;
    std::function<ProcessResult(const fs::path& archive)> list;
    std::function<ProcessResult(const fs::path& archive, const fs::path& into)> extract;
};

std::vector<Peer> peers() {
    return {
        {"lhasa",
         [](const fs::path& a) {
             return kiri::test::runLhasa({"l", a.string()});
         },
         [](const fs::path& a, const fs::path& into) {
             return kiri::test::runLhasa({"xq", a.string()}, into);
         }},
        {"7z",
         [](const fs::path& a) {
             return kiri::test::run7z({"l", a.string()});
         },
         [](const fs::path& a, const fs::path& into) {
             // 7z takes the output directory joined to -o with no blank between; -y answers its
             // prompts, so the run cannot stop for input.
             return kiri::test::run7z({"x", "-y", "-o" + into.string(), a.string()});
         }},
        {"bsdtar",
         [](const fs::path& a) {
             return kiri::test::runBsdtar({"-tvf", a.string()});
         },
         [](const fs::path& a, const fs::path& into) {
             return kiri::test::runBsdtar({"-xf", a.string(), "-C", into.string()});
         }},
    };
}

// The paths whose content differs or that are missing on either side.
std::vector<std::string> differences(const std::map<std::string, std::string>& got,
                                     const std::map<std::string, std::string>& want) {
    // Holds paths and not contents, so a failed comparison prints a few names instead of 300000
    // bytes. If got has a and c, and want has a and b, the result is "missing b", "extra c".
    std::vector<std::string> out;
    for (const auto& [path, content] : want) {
        const auto it = got.find(path);
        if (it == got.end()) {
            out.push_back("missing " + path);
        } else if (it->second != content) {
            out.push_back("differs " + path);
        }
    }
    for (const auto& [path, content] : got) {
        if (!want.count(path)) {
            out.push_back("extra " + path);
        }
    }
    return out;
}

class Conformance : public ::testing::TestWithParam<std::tuple<std::string, int>> {};

} // namespace

TEST_P(Conformance, PeersListAndExtractByteForByte) {
    const auto& [method, level] = GetParam();
    TempDir dir;
    Written written;
    writeArchive(dir, method, level, written);
    {
        // Reading the archive back first proves that the requested level and method reached the
        // file; without this the peers could pass on some other format. The block ends the
        // reader's life before they run.
        auto archive = Archive::open(written.archive);
        for (const Member& m : archive->members()) {
            EXPECT_EQ(m.level, level);
            // The method is checked on this member because its long text shrinks. A member that
            // does not shrink, such as random.bin, is stored whatever method was asked for.
            if (m.path == "big.txt") {
                EXPECT_EQ(m.method, method);
            }
        }
    }
    for (const Peer& peer : peers()) {
        SCOPED_TRACE(peer.program);
        if (!kiri::test::findProgram(peer.program)) {
            // A missing program is a failure, not a skip, and the loop still goes on to the
            // remaining peers.
            ADD_FAILURE() << peer.program << " is not installed";
            continue;
        }
        const ProcessResult listing = peer.list(written.archive);
        EXPECT_EQ(listing.exitCode, 0) << listing.out << listing.err;
        for (const auto& [path, content] : sourceTree()) {
            // A path ending in "/" has an empty filename(), which find would match in any listing,
            // so directories are left to the comparison after extraction.
            if (path.back() != '/') {
                EXPECT_NE(listing.out.find(fs::path(path).filename().string()), std::string::npos)
                    << path << " not listed";
            }
        }
        // One directory for each peer, so that files left by one cannot hide what the next failed
        // to write.
        const fs::path into = dir / (std::string("x-") + peer.program);
        fs::create_directories(into);
        const ProcessResult extracted = peer.extract(written.archive, into);
        EXPECT_EQ(extracted.exitCode, 0) << extracted.out << extracted.err;
        EXPECT_EQ(differences(readTree(into), sourceTree()), std::vector<std::string>{});
        // The tree comparison covers paths and contents, not times, so one file's restored time is
        // checked by itself.
        struct stat st {};
        ASSERT_EQ(stat((into / "src/main.c").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, fileTime);
    }
}

// Four methods by three levels give twelve tests.
INSTANTIATE_TEST_SUITE_P(MethodsAndLevels, Conformance,
                         ::testing::Combine(::testing::Values("-lh0-", "-lh5-", "-lh6-", "-lh7-"),
                                            ::testing::Values(0, 1, 2)),
                         [](const auto& info) {
                             // Test names may hold letters, digits and underscores but no dashes,
                             // so "-lh5-" at level 2 becomes "lh5_level2".
                             std::string method = std::get<0>(info.param).substr(1, 3);
                             return method + "_level" + std::to_string(std::get<1>(info.param));
                         });

// Links are stored the Unix LHa way (-lhd-, mode 0120777, "name|target");
// lhasa and libarchive recreate them. 7-Zip does not know the convention and
// makes a directory "name|target", so it is left out here.
TEST(ConformanceLinks, LhasaAndBsdtarRecreateSymbolicLinks) {
    for (int level = 0; level <= 2; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        TempDir dir;
        kiri::test::makeTree(dir / "t", {{"d/f", "hi"}});
        // Both links lead to d/f. A target is resolved from the link's own directory, so "f" and
        // "../d/f" reach the same file by a short and a climbing path.
        fs::create_symlink("f", dir / "t/d/near");
        fs::create_symlink("../d/f", dir / "t/d/up");
        UpdateRequest request;
        // The directory goes in first, so that it exists before the file and the links inside it
        // are extracted.
        for (const char* path : {"d/", "d/f", "d/near", "d/up"}) {
            request.add.push_back({dir / "t" / path, path});
        }
        WriteOptions options;
        options.headerLevel = level;
        ASSERT_TRUE(updateArchive(dir / "l.lzh", request, options).failures.empty());
        for (const char* peer : {"lhasa", "bsdtar"}) {
            SCOPED_TRACE(peer);
            const fs::path into = dir / peer;
            fs::create_directories(into);
            const auto run =
                std::string(peer) == "lhasa"
                    ? kiri::test::runLhasa({"xq", (dir / "l.lzh").string()}, into)
                    : kiri::test::runBsdtar({"-xf", (dir / "l.lzh").string(), "-C", into.string()});
            EXPECT_EQ(run.exitCode, 0) << run.err;
            // read_symlink throws on anything but a link, so a link extracted as a plain file
            // fails here too.
            EXPECT_EQ(fs::read_symlink(into / "d/near"), "f");
            EXPECT_EQ(fs::read_symlink(into / "d/up"), "../d/f");
            // Reads through the link, which shows that the target resolves within the extracted
            // tree.
            EXPECT_EQ(kiri::test::readFile(into / "d/up"), "hi");
        }
    }
}

// Non-ASCII names carry their code page (record 0x46), so that libarchive,
// which otherwise takes name bytes as the reader's locale, shows and writes
// the Shift-JIS and UTF-8 names of levels 1 and 2 right.
TEST(ConformanceNames, BsdtarReadsJapaneseNames) {
    KIRI_REQUIRE_PROGRAM("bsdtar");
    // The names test different paths through the encoding: the second Shift-JIS byte of 表 is 0x5C,
    // the backslash, and the emoji has no Shift-JIS form, so it needs UTF-8. In map order the
    // directory again precedes its file.
    const std::map<std::string, std::string> tree = {{"日本語/", ""},
                                                     {"日本語/ファイル.txt", "sjis"},
                                                     {"表.txt", "5c"},
                                                     {"emoji😀.txt", "utf-8"}};
    // The child process inherits this locale, in which bsdtar writes names as UTF-8, the form the
    // expected tree uses.
    setenv("LC_ALL", "C.UTF-8", 1);
    // Starts at 1 because a level 0 header has no chain of extended records to carry the code
    // page.
    for (int level = 1; level <= 2; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        TempDir dir;
        kiri::test::makeTree(dir / "t", tree);
        UpdateRequest request;
        for (const auto& [path, content] : tree) {
            request.add.push_back({dir / "t" / path, path});
        }
        WriteOptions options;
        options.headerLevel = level;
        ASSERT_TRUE(updateArchive(dir / "n.lzh", request, options).failures.empty());
        const fs::path into = dir / "out";
        fs::create_directories(into);
        const ProcessResult run =
            kiri::test::runBsdtar({"-xf", (dir / "n.lzh").string(), "-C", into.string()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // A wrongly decoded name would appear twice, as "missing" under the right spelling and
        // "extra" under the wrong one.
        EXPECT_EQ(differences(readTree(into), tree), std::vector<std::string>{});
    }
    unsetenv("LC_ALL");
}
