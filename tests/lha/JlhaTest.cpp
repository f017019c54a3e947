// Archives written by jlha (a Java LHA implementation) read by our library:
// every method and header level, with Shift-JIS names.
#include "lha/Archive.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kiri::lha;
using kiri::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Appends each piece, so content delivered in several calls still ends up whole in one string.
class StringSink : public ByteSink {
public:
    void write(const std::uint8_t* data, std::size_t size) override {
        text.append(reinterpret_cast<const char*>(data), size);
    }
    std::string text;
};

// Built once and shared by all parameter runs, so the tree on disk and the later comparison use
// the same bytes.
const std::map<std::string, std::string>& files() {
    static const std::map<std::string, std::string> tree = {
        {"big.txt", kiri::test::sampleText(120000, 11)},
        {"random.bin", kiri::test::randomBytes(5000, 12)},
        {"日本語.txt", "nihongo"},
        {"ソ表.txt", "second bytes 0x5C"}, // both characters end in 0x5C
        {"sub/b.txt", kiri::test::sampleText(3000, 13)},
    };
    return tree;
}

// An even number of seconds, because MS-DOS times, as in level 0 and 1 headers, count in steps of
// two.
constexpr std::time_t fileTime = 1600000000;

// The parameters are the method digit and the header level, in that order.
class Jlha : public ::testing::TestWithParam<std::tuple<int, int>> {};

} // namespace

TEST_P(Jlha, ArchivesAreReadCorrectly) {
    KIRI_REQUIRE_PROGRAM("jlha");
    const auto [method, level] = GetParam();
    TempDir dir;
    const fs::path tree = dir / "tree";
    kiri::test::makeTree(tree, files());
    // The UTF-8 locale lets the Java program see the Japanese file names as they are. For method 5
    // at level 0 the command word is "a0yo5".
    std::vector<std::string> argv = {"env", "LC_ALL=C.UTF-8", "jlha",
                                     "a" + std::to_string(level) + "yo" + std::to_string(method),
                                     (dir / "j.lzh").string()};
    for (const auto& [path, content] : files()) {
        const timespec t[2] = {{fileTime, 0}, {fileTime, 0}};
        // Must come before the run, as the archive takes its times from the files.
        utimensat(AT_FDCWD, (tree / path).c_str(), t, 0);
        // Relative paths, which work because the program runs inside the tree; the stored names
        // then equal the keys of files().
        argv.push_back(path);
    }
    const auto run = kiri::test::runProcess(argv, tree);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    auto archive = Archive::open(dir / "j.lzh");
    EXPECT_TRUE(archive->problems().empty());
    std::map<std::string, std::string> got;
    for (const Member& m : archive->members()) {
        EXPECT_EQ(m.level, level) << m.path;
        EXPECT_EQ(m.mtime, fileTime) << m.path;
        // Only the large text is sure to be compressed with the method asked for; an archiver may
        // store tiny or random data as it is.
        if (m.path == "big.txt") {
            EXPECT_EQ(m.method, "-lh" + std::to_string(method) + "-");
        }
        StringSink sink;
        archive->extract(m, sink);
        got[m.path] = sink.text;
    }
    // Catches members that should not be there, which the loop below would never look up.
    EXPECT_EQ(got.size(), files().size());
    for (const auto& [path, content] : files()) {
        // A plain truth check keeps a mismatch from printing 120000 bytes, and count() keeps the
        // lookup from adding a missing path.
        EXPECT_TRUE(got.count(path) && got[path] == content) << path;
    }
}

// Nine runs with names such as lh5_level0; test names may hold only letters, digits and
// underscores, hence no "-lh5-".
INSTANTIATE_TEST_SUITE_P(MethodsAndLevels, Jlha,
                         ::testing::Combine(::testing::Values(5, 6, 7), ::testing::Values(0, 1, 2)),
                         [](const auto& info) {
                             return "lh" + std::to_string(std::get<0>(info.param)) + "_level" +
                                    std::to_string(std::get<1>(info.param));
                         });
