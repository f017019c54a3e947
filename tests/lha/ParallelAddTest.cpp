// Adding many members with the small ones encoded ahead on worker threads:
// the archive's bytes are those one thread writes, failures undo the change
// as they do there, and memory is capped whatever the number of files.
#include "lha/archive/ParallelAdd.h"

#include "lha/Archive.h"
#include "lha/Error.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <chrono>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

using namespace kiri::lha;
using kiri::test::randomBytes;
using kiri::test::readFile;
using kiri::test::sampleText;
using kiri::test::TempDir;
using kiri::test::writeFile;
namespace fs = std::filesystem;

namespace {

ParallelAdd::Settings oneThread() {
    ParallelAdd::Settings settings;
    settings.threads = 1;
    return settings;
}

// Small limits, so that a small tree has streamed members and fills the cap.
ParallelAdd::Settings manyThreads() {
    ParallelAdd::Settings settings;
    settings.threads = 8;
    settings.memberLimit = 64 * 1024;
    settings.bytesInFlight = 256 * 1024;
    return settings;
}

// Small text, empty, incompressible and over-the-limit files, directories, a
// link and a FIFO (which fails before any byte is written), under `prefix`.
std::vector<NewMember> makeTree(const fs::path& root, const std::string& prefix, int seed) {
    std::vector<NewMember> add;
    const auto file = [&](const std::string& name, const std::string& content) {
        writeFile(root / prefix / name, content);
        add.push_back({root / prefix / name, prefix + "/" + name});
    };
    fs::create_directories(root / prefix / "dir");
    add.push_back({root / prefix / "dir", prefix + "/dir/"});
    for (int i = 0; i < 40; ++i) {
        const auto s = static_cast<std::uint32_t>(seed * 100 + i);
        file("dir/t" + std::to_string(i), sampleText(static_cast<std::size_t>(100 + i * 997), s));
    }
    file("empty", "");
    file("noise", randomBytes(20'000, static_cast<std::uint32_t>(seed)));
    file("large", sampleText(300'000, static_cast<std::uint32_t>(seed)));
    file("large-noise", randomBytes(200'000, static_cast<std::uint32_t>(seed + 1)));
    EXPECT_EQ(mkfifo((root / prefix / "fifo").c_str(), 0644), 0);
    add.push_back({root / prefix / "fifo", prefix + "/fifo"});
    fs::create_symlink("dir/t1", root / prefix / "link");
    add.push_back({root / prefix / "link", prefix + "/link"});
    file("last", "the last one");
    return add;
}

UpdateRequest adding(const std::vector<NewMember>& members) {
    UpdateRequest request;
    request.add = members;
    return request;
}

std::size_t threadsOfThisProcess() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// The thread count once it has come down to `expected`, or what it is after
// two seconds: a joined thread may stay listed for a moment after its join.
std::size_t threadsSettlingAt(std::size_t expected) {
    std::size_t now = threadsOfThisProcess();
    for (int i = 0; i < 200 && now != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        now = threadsOfThisProcess();
    }
    return now;
}

std::size_t filesBeside(const fs::path& archive) {
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(archive.parent_path())) {
        files += entry.is_regular_file();
    }
    return files;
}

} // namespace

// Created, appended to in place, then rewritten with replacements: after each
// step the archive is byte for byte the one-thread archive, with the same
// results, and progress only grows, up to the total.
TEST(ParallelAdd, ArchivesAreByteIdenticalWithOneThreadAndWithMany) {
    TempDir dir;
    const std::vector<NewMember> first = makeTree(dir.path(), "a", 1);
    const std::vector<NewMember> second = makeTree(dir.path(), "b", 2);
    std::vector<NewMember> replacing(first.begin() + 3, first.begin() + 20);
    replacing.insert(replacing.end(), second.end() - 4, second.end());

    for (const auto& [method, level] : std::vector<std::pair<std::string, int>>{
             {"-lh5-", 2}, {"-lh7-", 2}, {"-lh0-", 2}, {"-lh6-", 1}, {"-lh5-", 0}}) {
        SCOPED_TRACE(method + " level " + std::to_string(level));
        const WriteOptions options{method, level};
        std::map<std::string, std::string> archives;
        std::map<std::string, std::vector<std::string>> outcomes;
        for (const auto& [name, settings] : {std::pair{std::string("one"), oneThread()},
                                             std::pair{std::string("many"), manyThreads()}}) {
            const fs::path archive = dir / (name + method + std::to_string(level) + ".lzh");
            std::uint64_t last = 0;
            bool monotonic = true;
            const ProgressCallback progress = [&](std::uint64_t done, std::uint64_t total,
                                                  const std::string&) {
                monotonic = monotonic && done >= last && done <= total;
                last = done;
            };
            std::string states;
            for (const std::vector<NewMember>* add :
                 {&first, &second, const_cast<const std::vector<NewMember>*>(&replacing)}) {
                last = 0;
                const UpdateResult result =
                    updateArchive(archive, adding(*add), options, progress, settings);
                states += readFile(archive);
                outcomes[name].insert(outcomes[name].end(), result.added.begin(),
                                      result.added.end());
                outcomes[name].insert(outcomes[name].end(), result.failures.begin(),
                                      result.failures.end());
            }
            EXPECT_TRUE(monotonic) << name;
            archives[name] = states;
            EXPECT_TRUE(Archive::open(archive)->problems().empty());
        }
        EXPECT_TRUE(archives["one"] == archives["many"]) << "the archives differ";
        EXPECT_EQ(outcomes["one"], outcomes["many"]);
    }
}

// A file whose content is shorter than its size says (a /sys file reads
// a few bytes of its 4096) fails while encoded ahead: appended or
// rewritten, the archive stays as it was and nothing is left beside it.
TEST(ParallelAdd, SourceFailingWhileEncodedAheadLeavesTheArchiveIdentical) {
    fs::path shortFile;
    for (const char* candidate : {"/sys/kernel/mm/transparent_hugepage/enabled",
                                  "/sys/kernel/uevent_seqnum", "/sys/power/state"}) {
        struct stat st {};
        if (::stat(candidate, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 4096 &&
            ::access(candidate, R_OK) == 0 && readFile(candidate).size() < 4096) {
            shortFile = candidate;
            break;
        }
    }
    if (shortFile.empty()) {
        GTEST_SKIP() << "no file here reads shorter than its size";
    }
    TempDir dir;
    std::vector<NewMember> add = makeTree(dir.path(), "src", 3);
    const fs::path archive = dir / "out/a.lzh";
    fs::create_directories(archive.parent_path());
    updateArchive(archive, adding(add), {}, {}, manyThreads());
    const std::string before = readFile(archive);

    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "rewrite" : "append");
        UpdateRequest request;
        request.add = {
            add[5], add[6], {shortFile, replacing ? add[7].archivePath : "short"}, add[8], add[9]};
        try {
            updateArchive(archive, request, {}, {}, manyThreads());
            ADD_FAILURE() << "the change went through";
        } catch (const ArchiveError& e) {
            EXPECT_NE(std::string(e.what()).find("changed while being read"), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(readFile(archive), before);
        EXPECT_EQ(filesBeside(archive), 1u);
    }
}

// Ctrl-C in kiri-lha: the progress callback throws while workers are ahead.
// The change is undone and every worker is gone when the call returns.
TEST(ParallelAdd, ThrowingProgressCallbackUndoesTheChangeAndStopsTheWorkers) {
    TempDir dir;
    const std::vector<NewMember> first = makeTree(dir.path(), "a", 4);
    const std::vector<NewMember> second = makeTree(dir.path(), "b", 5);
    const fs::path archive = dir / "out/a.lzh";
    fs::create_directories(archive.parent_path());
    updateArchive(archive, adding(first), {}, {}, manyThreads());
    const std::string before = readFile(archive);
    const std::size_t threadsBefore = threadsOfThisProcess();
    struct Stop {};
    const ProgressCallback stop = [](std::uint64_t done, std::uint64_t, const std::string&) {
        if (done > 50'000) {
            throw Stop{};
        }
    };
    // New names: appended in place; the same names: rewritten beside it.
    for (const auto* add : {&second, &first}) {
        EXPECT_THROW(updateArchive(archive, adding(*add), {}, stop, manyThreads()), Stop);
        EXPECT_EQ(readFile(archive), before);
        EXPECT_EQ(filesBeside(archive), 1u);
        EXPECT_EQ(threadsSettlingAt(threadsBefore), threadsBefore);
    }
}

// The bytes held encoded ahead stay under the cap with 20 files or 400: the
// writer here takes each member only after the workers have had time to
// fill the cap.
TEST(ParallelAdd, BytesInFlightDoNotGrowWithTheNumberOfFiles) {
    TempDir dir;
    ParallelAdd::Settings settings = manyThreads();
    settings.bytesInFlight = 100'000;
    for (const int count : {20, 400}) {
        SCOPED_TRACE(count);
        std::vector<NewMember> members;
        std::vector<ParallelAdd::Job> jobs;
        members.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const fs::path path = dir / std::to_string(count) / std::to_string(i);
            writeFile(path, sampleText(16'000, static_cast<std::uint32_t>(i)));
            members.push_back({path, std::to_string(i)});
        }
        for (const NewMember& member : members) {
            jobs.push_back({&member, 16'000});
        }
        const WriteOptions options;
        ParallelAdd encoder(std::move(jobs), options, settings);
        for (const NewMember& member : members) {
            if (&member - members.data() < 20) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            const auto encoded = encoder.take(member);
            ASSERT_TRUE(encoded);
            EXPECT_EQ(encoded->sourceBytes, 16'000u);
        }
        EXPECT_LE(encoder.peakBytesInFlight(), settings.bytesInFlight);
        EXPECT_GT(encoder.peakBytesInFlight(), 16'000u) << "nothing was encoded ahead";
    }
}
