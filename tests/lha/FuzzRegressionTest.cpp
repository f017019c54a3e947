// Replays the inputs the fuzzers found faults with, and the seed corpora,
// through the fuzzers' own entry code: each must now end in a correct outcome
// (decoded, or refused with MemberError / ArchiveError).

#include "../../fuzz/ArchiveFuzz.h"
#include "../../fuzz/DecoderFuzz.h"
#include "support/Files.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path sourceDir = KIRI_SOURCE_DIR;

// A missing directory gives an empty list instead of an error, and an empty prefix matches every
// file.
std::vector<fs::path> filesIn(const fs::path& dir, const std::string& prefix = {}) {
    std::vector<fs::path> files;
    if (fs::is_directory(dir)) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.is_regular_file() && entry.path().filename().string().starts_with(prefix)) {
                files.push_back(entry.path());
            }
        }
    }
    // directory_iterator gives no fixed order, so sorting makes each run replay the files in the
    // same order.
    std::sort(files.begin(), files.end());
    return files;
}

using Entry = void (*)(const std::uint8_t*, std::size_t);

void replay(const std::vector<fs::path>& files, Entry entry) {
    for (const fs::path& file : files) {
        const kiri::test::Bytes data = kiri::test::readBytes(file);
        // An escaping exception becomes a failure that names the file, and the loop goes on, so
        // one run reports all inputs that throw.
        try {
            entry(data.data(), data.size());
        } catch (const std::exception& e) {
            ADD_FAILURE() << file.filename() << ": " << e.what();
        }
    }
}

} // namespace

TEST(FuzzRegression, DecoderInputs) {
    const auto found = filesIn(sourceDir / "tests/lha/fuzz-regressions", "decoders-");
    const auto seeds = filesIn(sourceDir / "fuzz/seeds/decoders");
    // Without this check a wrong source path would give two empty lists, and the test would pass
    // without replaying anything. The list of found inputs may be empty.
    ASSERT_FALSE(seeds.empty());
    replay(found, kiri::fuzz::fuzzDecoders);
    replay(seeds, kiri::fuzz::fuzzDecoders);
}

TEST(FuzzRegression, ArchiveInputs) {
    // Decoder and archive inputs share one directory, and the prefix keeps them apart.
    const auto found = filesIn(sourceDir / "tests/lha/fuzz-regressions", "archive-");
    const auto seeds = filesIn(sourceDir / "fuzz/seeds/archive");
    ASSERT_FALSE(seeds.empty());
    replay(found, kiri::fuzz::fuzzArchive);
    replay(seeds, kiri::fuzz::fuzzArchive);
}
