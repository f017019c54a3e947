// Files read and encoded ahead of the one-file "a" commands that add them:
// the archive must come out as the commands alone would make it, and a file
// changed after it was read ahead must go in as it is now.
#include "lha/archive/AddPrefetch.h"

#include "lha/CommandInterpreter.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace kiri::lha;
using kiri::test::randomBytes;
using kiri::test::readFile;
using kiri::test::sampleText;
using kiri::test::setFileTime;
using kiri::test::TempDir;
using kiri::test::writeFile;
namespace fs = std::filesystem;

namespace {

// Every file of the list added by a command of its own, in order.
void addOneByOne(Session& session, const fs::path& archive, const std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
        runCommand(session, "a " + archive.string() + " " + file.string());
    }
}

// What a listing with contents shows: member names and decoded data.
std::string membersOf(const fs::path& archive, const fs::path& out) {
    fs::remove_all(out);
    Session session;
    const auto extracted =
        runCommand(session, "x -m1 " + archive.string() + " " + out.string() + "/");
    EXPECT_EQ(extracted.status, 0) << extracted.output;
    std::string text;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
        text += entry.path().filename().string() + "=" + readFile(entry.path()) + ";";
    }
    return text;
}

// Files changed just before they are read are not taken from the workers:
// the test's files must have settled first.
void letSettle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
}

// `count` files src/f0, src/f1, ... holding `text` and their number, last
// changed long ago.
std::vector<fs::path> settledFiles(const TempDir& dir, int count, const std::string& text) {
    std::vector<fs::path> files;
    for (int i = 0; i < count; ++i) {
        const fs::path path = dir / "src" / ("f" + std::to_string(i));
        writeFile(path, text + std::to_string(i));
        setFileTime(path, 1'600'000'000);
        files.push_back(path);
    }
    return files;
}

std::uint64_t used(Session& session) {
    return session.prefetched().used();
}

} // namespace

TEST(AddPrefetch, ArchiveIsTheOneTheCommandsAloneMake) {
    TempDir dir;
    Session session;
    std::vector<fs::path> files;
    const auto file = [&](const std::string& name, const std::string& content) {
        writeFile(dir / "src" / name, content);
        setFileTime(dir / "src" / name, 1'600'000'000); // long settled
        files.push_back(dir / "src" / name);
    };
    for (int i = 0; i < 40; ++i) {
        file("text" + std::to_string(i) + ".txt", sampleText(100 + 300 * i, i));
    }
    file("empty", "");
    file("noise.bin", randomBytes(3000, 7));        // stored: does not shrink
    file("large.txt", sampleText(300 * 1024, 9));   // streamed by its command
    files.push_back(dir / "src" / "missing");       // fails in its command
    fs::create_directories(dir / "src" / "folder"); // refused without -r2
    files.push_back(dir / "src" / "folder");
    file("last.txt", "the last one");

    addOneByOne(session, dir / "alone.lzh", files);
    letSettle();
    const std::uint64_t before = used(session);
    session.prefetchAdditions(files);
    addOneByOne(session, dir / "ahead.lzh", files);
    session.endPrefetchedAdditions();
    // Some at least (a command that comes before its file is done reads it
    // itself); never the large, missing and directory entries.
    EXPECT_GT(used(session) - before, 0u);
    EXPECT_LE(used(session) - before, files.size() - 3);
    EXPECT_EQ(readFile(dir / "ahead.lzh"), readFile(dir / "alone.lzh"));
    EXPECT_NE(membersOf(dir / "ahead.lzh", dir / "out").find("last.txt=the last one;"),
              std::string::npos);
}

TEST(AddPrefetch, AFileChangedAfterItWasReadGoesInAsItIsNow) {
    TempDir dir;
    Session session;
    const std::vector<fs::path> files = settledFiles(dir, 8, "first version ");
    letSettle();
    const std::uint64_t before = used(session);
    session.prefetchAdditions(files);
    // Long enough for the workers to have read all eight.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Same size, same modification time: only the change time shows it.
    writeFile(files[3], "other version 3");
    setFileTime(files[3], 1'600'000'000);
    // Written again in a new file under the same name.
    fs::remove(files[5]);
    writeFile(files[5], "newer version 5, longer");
    addOneByOne(session, dir / "a.lzh", files);
    session.endPrefetchedAdditions();
    EXPECT_LE(used(session) - before, 6u); // never the two changed ones
    const std::string members = membersOf(dir / "a.lzh", dir / "out");
    EXPECT_NE(members.find("f3=other version 3;"), std::string::npos) << members;
    EXPECT_NE(members.find("f5=newer version 5, longer;"), std::string::npos) << members;
    EXPECT_NE(members.find("f4=first version 4;"), std::string::npos) << members;
}

// Commands that skip files of the list, or add files not on it, or come
// after the list ended, still add what they name.
TEST(AddPrefetch, CommandsOffTheListAddWhatTheyName) {
    TempDir dir;
    Session session;
    const std::vector<fs::path> files = settledFiles(dir, 6, "content ");
    writeFile(dir / "other", "not on the list");
    letSettle();
    session.prefetchAdditions(files);
    addOneByOne(session, dir / "a.lzh", {files[4], dir / "other", files[1], files[5]});
    session.endPrefetchedAdditions();
    addOneByOne(session, dir / "a.lzh", {files[0]});
    const std::string members = membersOf(dir / "a.lzh", dir / "out");
    for (const char* expected : {"f4=content 4;", "other=not on the list;", "f1=content 1;",
                                 "f5=content 5;", "f0=content 0;"}) {
        EXPECT_NE(members.find(expected), std::string::npos) << expected << " in " << members;
    }
}
