// A tree of 5,000 files written with our library and extracted again, by us
// and by lhasa: names, contents, times and permissions.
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

struct Entry {
    // A trailing slash is the only mark of a directory: the code below tests `path.back()` and
    // never the mode, so no path may be empty.
    std::string path; // relative, "dir/" for directories
    std::string content;
    mode_t mode;
    std::time_t mtime;
};

// Yields 50 × (2 + 100) = 5100 entries, 5000 of them files. Each directory precedes what it holds,
// and the test relies on that order both when creating the tree and when walking it backwards.
std::vector<Entry> makeEntries() {
    const mode_t modes[] = {0644, 0600, 0755, 0640, 0444};
    const char* dirNames[] = {"src", "docs", "日本語", "with blank", "表ソ"};
    std::vector<Entry> entries;
    int fileNo = 0;
    for (int d = 0; d < 50; ++d) {
        const std::string dir = std::string(dirNames[d % 5]) + "-" + std::to_string(d) + "/";
        const std::string sub = dir + "sub/";
        entries.push_back({dir, "", 0755, 1500000000 + d});
        entries.push_back({sub, "", 0750, 1500000100 + d});
        for (int f = 0; f < 100; ++f, ++fileNo) {
            const std::string name = (f % 7 == 0 ? "ファイル" : "file") + std::to_string(f) +
                                     (f % 3 == 0 ? ".txt" : ".c");
            // Sizes run from 0 to 2999: file 1 gets 37 bytes, file 82 gets 3034 % 3000 = 34, and
            // files 0 and 3000 are empty.
            const std::size_t size = static_cast<std::size_t>((fileNo * 37) % 3000);
            // The odd step of 61 seconds makes times alternate between odd and even, so a time
            // rounded to two seconds would fail the exact comparison.
            entries.push_back({(f % 2 ? sub : dir) + name,
                               kiri::test::sampleText(size, static_cast<std::uint32_t>(fileNo)),
                               modes[fileNo % 5], 1600000001 + fileNo * 61});
        }
    }
    return entries;
}

void setTimes(const fs::path& path, std::time_t t) {
    const timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A failed ASSERT leaves only this helper, so the caller goes on to the next entry.
void expectSame(const fs::path& root, const Entry& e, bool directoryTimes = true) {
    struct stat st {};
    const fs::path path = root / e.path;
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 07777, e.mode) << e.path;
    if (directoryTimes || e.path.back() != '/') {
        EXPECT_EQ(st.st_mtime, e.mtime) << e.path;
    }
    if (e.path.back() != '/') {
        EXPECT_EQ(kiri::test::readFile(path), e.content) << e.path;
    }
}

bool isAscii(const std::string& s) {
    for (const char c : s) {
        // Where `char` is signed, bytes of multibyte characters are negative and would never reach
        // 0x80 without the cast.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST(RoundTrip, FiveThousandFiles) {
    TempDir dir;
    const auto entries = makeEntries();
    const fs::path source = dir / "source";
    UpdateRequest request;
    for (const Entry& e : entries) {
        const fs::path path = source / e.path;
        if (e.path.back() == '/') {
            fs::create_directories(path);
        } else {
            kiri::test::writeFile(path, e.content);
        }
        request.add.push_back({path, e.path});
    }
    // Permissions and times last, directories after their files.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        // Contents are already written by now, so a mode of 0444 cannot block them; setting
        // explicit times needs ownership, not write permission.
        fs::permissions(source / it->path, static_cast<fs::perms>(it->mode));
        setTimes(source / it->path, it->mtime);
    }
    const fs::path archivePath = dir / "tree.lzh";
    const UpdateResult result = updateArchive(archivePath, request, {});
    // The streamed message is evaluated only when the assertion fails, so `front()` is not called
    // on an empty list.
    ASSERT_TRUE(result.failures.empty()) << result.failures.front();
    EXPECT_EQ(result.added.size(), entries.size());

    auto archive = Archive::open(archivePath);
    ASSERT_EQ(archive->members().size(), entries.size());
    std::vector<const Member*> all;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(archive->members()[i].path, entries[i].path);
        all.push_back(&archive->members()[i]);
    }
    const fs::path out = dir / "out";
    ExtractOptions options;
    // File names repeat from one directory to the next, so without their paths members would
    // collide, and `expectSame` looks them up by full path.
    options.keepPaths = true;
    for (const auto& outcome : extractMembers(*archive, all, out, options)) {
        ASSERT_EQ(outcome.status, ExtractOutcome::Status::Extracted) << outcome.message;
    }
    for (const Entry& e : entries) {
        // Creating a file changes its directory's time, so this passes only if extraction sets
        // directory times after filling them.
        expectSame(out, e);
    }

    // lhasa writes names as stored, so only the ASCII paths are compared
    // there; it does not restore the times of nested directories.
    KIRI_REQUIRE_PROGRAM("lhasa");
    const fs::path byLhasa = dir / "lhasa";
    fs::create_directories(byLhasa);
    const auto run = kiri::test::runLhasa({"xq", archivePath.string()}, byLhasa);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int compared = 0;
    for (const Entry& e : entries) {
        if (isAscii(e.path)) {
            expectSame(byLhasa, e, false);
            ++compared;
        }
    }
    // Three of the five directory names are ASCII, giving 30 directories with 85 ASCII file names
    // and 2 directory entries each: 2610 in all. The bound catches a filter that lets almost
    // nothing through.
    EXPECT_GT(compared, 1000);
}
