// Adding, replacing, updating and deleting members: the in-place append, the
// rewrite beside the archive, and failures that must leave it untouched.
#include "lha/Archive.h"
#include "lha/Error.h"
#include "lha/archive/KeptArchives.h"
#include "lha/archive/UpdateTarget.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kiri::lha;
using kiri::test::randomBytes;
using kiri::test::readFile;
using kiri::test::sampleText;
using kiri::test::setFileTime;
using kiri::test::TempDir;
using kiri::test::writeFile;
namespace fs = std::filesystem;

namespace {

class StringSink : public ByteSink {
public:
    void write(const std::uint8_t* data, std::size_t size) override {
        text.append(reinterpret_cast<const char*>(data), size);
    }
    std::string text;
};

// path -> content of every file member, decoded.
std::map<std::string, std::string> contents(const fs::path& archivePath) {
    auto archive = Archive::open(archivePath);
    std::map<std::string, std::string> out;
    for (const Member& m : archive->members()) {
        StringSink sink;
        archive->extract(m, sink);
        out[m.path] = sink.text;
    }
    return out;
}

UpdateRequest adding(const TempDir& dir, std::initializer_list<std::string> names) {
    UpdateRequest request;
    for (const std::string& name : names) {
        request.add.push_back({dir / "src" / name, name});
    }
    return request;
}

// The same through what a session keeps of the archives.
UpdateRequest adding(KeptArchives& kept, const TempDir& dir,
                     std::initializer_list<std::string> names) {
    UpdateRequest request = adding(dir, names);
    request.kept = &kept;
    return request;
}

// The archive at `path` through `kept`.
std::shared_ptr<const Archive> openKept(KeptArchives& kept, const fs::path& path) {
    return Archive::open(path, {.kept = &kept});
}

} // namespace

TEST(Update, CreateAppendReplaceUpdateDelete) {
    TempDir dir;
    const fs::path archive = dir / "a.lzh";
    writeFile(dir / "src/a.txt", sampleText(20000, 1));
    writeFile(dir / "src/b.bin", randomBytes(3000, 2));
    auto result = updateArchive(archive, adding(dir, {"a.txt", "b.bin"}), {});
    EXPECT_EQ(result.added, (std::vector<std::string>{"a.txt", "b.bin"}));
    {
        auto index = Archive::open(archive);
        EXPECT_EQ(index->members()[0].method, "-lh5-");
        EXPECT_EQ(index->members()[1].method, "-lh0-"); // random data does not shrink
    }

    // A new name is appended in place: the old bytes stay, except the end
    // marker, which becomes the new member's first byte.
    const std::string before = readFile(archive);
    struct stat st {};
    stat(archive.c_str(), &st);
    const ino_t inode = st.st_ino;
    writeFile(dir / "src/c.txt", "third");
    result = updateArchive(archive, adding(dir, {"c.txt"}), {});
    EXPECT_EQ(result.added, std::vector<std::string>{"c.txt"});
    const std::string after = readFile(archive);
    EXPECT_EQ(after.substr(0, before.size() - 1), before.substr(0, before.size() - 1));
    stat(archive.c_str(), &st);
    EXPECT_EQ(st.st_ino, inode);

    // The same name replaces the member where it stood, through a new file.
    writeFile(dir / "src/a.txt", "new a");
    updateArchive(archive, adding(dir, {"a.txt"}), {});
    auto files = contents(archive);
    EXPECT_EQ(files, (std::map<std::string, std::string>{
                         {"a.txt", "new a"}, {"b.bin", randomBytes(3000, 2)}, {"c.txt", "third"}}));
    EXPECT_EQ(Archive::open(archive)->members()[0].path, "a.txt");

    // u: only a newer file replaces its member.
    UpdateRequest update = adding(dir, {"a.txt", "c.txt"});
    update.onlyNewer = true;
    writeFile(dir / "src/a.txt", "older a");
    setFileTime(dir / "src/a.txt", 1000000000);
    writeFile(dir / "src/c.txt", "newer c");
    setFileTime(dir / "src/c.txt", time(nullptr) + 100);
    result = updateArchive(archive, update, {});
    EXPECT_EQ(result.skipped, std::vector<std::string>{"a.txt"});
    EXPECT_EQ(result.added, std::vector<std::string>{"c.txt"});
    EXPECT_EQ(contents(archive)["c.txt"], "newer c");
    EXPECT_EQ(contents(archive)["a.txt"], "new a");

    // Delete; deleting the last members removes the archive.
    UpdateRequest remove;
    remove.remove = {"b.bin", "no-such-member"};
    result = updateArchive(archive, remove, {});
    EXPECT_EQ(result.removed, std::vector<std::string>{"b.bin"});
    EXPECT_EQ(contents(archive).size(), 2u);
    remove.remove = {"a.txt", "c.txt"};
    updateArchive(archive, remove, {});
    EXPECT_FALSE(fs::exists(archive));
    // No stray temporary files beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(Update, UnchangedMembersAreCopiedByteForByteWithTheStub) {
    TempDir dir;
    const fs::path archive = dir / "sfx.exe";
    writeFile(dir / "src/one", sampleText(5000, 3));
    writeFile(dir / "src/two", sampleText(5000, 4));
    updateArchive(dir / "plain.lzh", adding(dir, {"one", "two"}), {});
    const std::string stub = "MZ" + randomBytes(3000, 5);
    writeFile(archive, stub + readFile(dir / "plain.lzh"));
    const auto oldIndex = Archive::open(archive);
    const Member two = oldIndex->members()[1];
    const std::string twoBytes =
        readFile(archive).substr(two.headerOffset, two.headerSize + two.compressedSize);

    UpdateRequest remove;
    remove.remove = {"one"};
    updateArchive(archive, remove, {});
    const std::string now = readFile(archive);
    EXPECT_EQ(now, stub + twoBytes + std::string(1, '\0'));
}

TEST(Update, FilesThatCannotBeReadAreReportedAndTheOthersAdded) {
    TempDir dir;
    const fs::path archive = dir / "a.lzh";
    writeFile(dir / "src/keep", "keep");
    updateArchive(archive, adding(dir, {"keep"}), {});
    const std::string before = readFile(archive);

    // Only missing files: the archive is not touched.
    auto result = updateArchive(archive, adding(dir, {"gone"}), {});
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_NE(result.failures[0].find("gone: No such file"), std::string::npos)
        << result.failures[0];
    EXPECT_EQ(readFile(archive), before);

    writeFile(dir / "src/new", "new");
    ASSERT_EQ(mkfifo((dir / "src/fifo").c_str(), 0644), 0);
    result = updateArchive(archive, adding(dir, {"gone", "new", "fifo"}), {});
    EXPECT_EQ(result.added, std::vector<std::string>{"new"});
    ASSERT_EQ(result.failures.size(), 2u);
    EXPECT_NE(result.failures[1].find("fifo: not a regular file"), std::string::npos);
    EXPECT_EQ(contents(archive)["new"], "new");
    EXPECT_EQ(contents(archive)["keep"], "keep");
}

// A file that shrinks or vanishes while it is being read fails the whole
// change: appended (new name) or rewritten (replacing a member), the archive
// stays byte for byte as it was, and the message names the file.
TEST(Update, SourceFailingMidwayLeavesTheArchiveIdentical) {
    for (const bool replacing : {false, true}) {
        TempDir dir;
        const fs::path archive = dir / "a.lzh";
        writeFile(dir / "src/keep", "keep");
        writeFile(dir / "src/big", sampleText(3'000'000, 7));
        updateArchive(archive,
                      adding(dir, replacing ? std::initializer_list<std::string>{"keep", "big"}
                                            : std::initializer_list<std::string>{"keep"}),
                      {});
        const std::string before = readFile(archive);
        writeFile(dir / "src/other", "other");

        bool cut = false;
        const ProgressCallback shrinkBig = [&](std::uint64_t, std::uint64_t,
                                               const std::string& name) {
            if (name == "big" && !cut) {
                cut = true;
                fs::resize_file(dir / "src/big", 10);
            }
        };
        try {
            updateArchive(archive, adding(dir, {"other", "big"}), {}, shrinkBig);
            ADD_FAILURE() << "the change went through";
        } catch (const ArchiveError& e) {
            EXPECT_NE(std::string(e.what()).find("big: changed while being read"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_TRUE(cut);
        EXPECT_EQ(readFile(archive), before) << (replacing ? "rewrite" : "append");
        EXPECT_EQ(fs::directory_entry(dir.path()).exists(), true);
        std::size_t leftovers = 0;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            leftovers += entry.is_regular_file() && entry.path() != archive;
        }
        EXPECT_EQ(leftovers, 0u) << "a temporary file stayed behind";
    }
}

TEST(Update, DamagedArchiveIsNotChanged) {
    TempDir dir;
    const fs::path archive = dir / "a.lzh";
    writeFile(dir / "src/x", sampleText(3000, 6));
    writeFile(dir / "src/y", "y");
    updateArchive(archive, adding(dir, {"x"}), {});
    std::string bytes = readFile(archive);
    bytes.pop_back();
    bytes += "\x30-lh5-garbage-that-is-not-a-header";
    writeFile(archive, bytes);
    try {
        updateArchive(archive, adding(dir, {"y"}), {});
        ADD_FAILURE() << "a damaged archive was changed";
    } catch (const ArchiveError& error) {
        // The message names the archive once.
        const std::string what = error.what();
        EXPECT_EQ(what.find(archive.string()), 0u) << what;
        EXPECT_EQ(what.rfind(archive.string()), 0u) << what;
    }
    EXPECT_EQ(readFile(archive), bytes);
}

TEST(Update, AFailedChangeNamesTheArchiveOnce) {
    UpdateTarget target;
    target.path = "/tmp/a.lzh";
    try {
        target.fail("cannot append: /tmp/a.lzh: ends early at offset 42");
        ADD_FAILURE();
    } catch (const ArchiveError& error) {
        EXPECT_STREQ(error.what(),
                     "/tmp/a.lzh: cannot append: ends early at offset 42; no archive was written");
    }
}

TEST(Update, OptionsAreChecked) {
    TempDir dir;
    writeFile(dir / "src/x", "x");
    WriteOptions badLevel;
    badLevel.headerLevel = 3;
    EXPECT_THROW(updateArchive(dir / "a.lzh", adding(dir, {"x"}), badLevel), ArchiveError);
    WriteOptions badMethod;
    badMethod.method = "-lh1-";
    EXPECT_THROW(updateArchive(dir / "a.lzh", adding(dir, {"x"}), badMethod), ArchiveError);
    EXPECT_FALSE(fs::exists(dir / "a.lzh"));
}

TEST(Update, AKeptIndexServesWhileTheFileIsUnchanged) {
    KeptArchives kept;
    TempDir dir;
    const fs::path archive = dir / "a.lzh";
    writeFile(dir / "src/x", "x");
    writeFile(dir / "src/y", "y");
    updateArchive(archive, adding(kept, dir, {"x"}), {});
    auto first = openKept(kept, archive);
    EXPECT_EQ(openKept(kept, archive), first);
    updateArchive(archive, adding(kept, dir, {"y"}), {}); // in place: same inode, new size
    auto second = openKept(kept, archive);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->members().size(), 2u);
    UpdateRequest remove;
    remove.remove = {"x"};
    remove.kept = &kept;
    updateArchive(archive, remove, {}); // a new file
    EXPECT_EQ(openKept(kept, archive)->members().size(), 1u);
    // The old index still decodes from the file it was made from.
    StringSink sink;
    first->extract(first->members()[0], sink);
    EXPECT_EQ(sink.text, "x");
}

// An append keeps its descriptor of the archive for the next one; a file
// that another program replaced or changed meanwhile must be the one written.
TEST(Update, AppendsFollowAnArchiveChangedBetweenThem) {
    KeptArchives kept;
    TempDir dir;
    const fs::path archive = dir / "a.lzh";
    for (const char* name : {"x", "y", "z", "p", "q"}) {
        writeFile(dir / "src" / name, name);
    }
    updateArchive(archive, adding(kept, dir, {"x"}), {});
    updateArchive(archive, adding(kept, dir, {"y"}), {});
    // Replaced by another archive under the same name (a new inode).
    updateArchive(dir / "other.lzh", adding(kept, dir, {"p", "q"}), {});
    fs::rename(dir / "other.lzh", archive);
    updateArchive(archive, adding(kept, dir, {"z"}), {});
    EXPECT_EQ(contents(archive),
              (std::map<std::string, std::string>{{"p", "p"}, {"q", "q"}, {"z", "z"}}));
    // Grown in place by someone else: bytes after the end marker, which the
    // next change must see (it rewrites the archive rather than append).
    {
        std::ofstream tail(archive, std::ios::binary | std::ios::app);
        tail << "bytes after the end";
    }
    updateArchive(archive, adding(kept, dir, {"x"}), {});
    EXPECT_EQ(contents(archive),
              (std::map<std::string, std::string>{{"p", "p"}, {"q", "q"}, {"z", "z"}, {"x", "x"}}));
}

TEST(Update, AppendedIndexesShareTheMembersTheyHaveInCommon) {
    KeptArchives kept;
    TempDir dir;
    const fs::path archive = dir / "a.lzh";
    for (const char* name : {"a", "b", "c", "d"}) {
        writeFile(dir / "src" / name, name);
    }
    updateArchive(archive, adding(kept, dir, {"a"}), {});
    const auto first = openKept(kept, archive);
    for (const char* name : {"b", "c", "d"}) {
        updateArchive(archive, adding(kept, dir, {name}), {});
    }
    const auto grown = openKept(kept, archive);
    EXPECT_EQ(archive.string(), grown->path().string());
    ASSERT_EQ(grown->memberList().size(), 4u);
    EXPECT_TRUE(grown->memberList().extends(first->memberList()));
    // The index read before the appends still holds and decodes what it had.
    ASSERT_EQ(first->memberList().size(), 1u);
    StringSink sink;
    first->extract(first->memberList()[0], sink);
    EXPECT_EQ(sink.text, "a");
    // Grown again from the old index, the list gets a storage of its own
    // with the same members; the grown list is left as it was.
    const auto again = Archive::open(archive, {.appendedTo = first.get()});
    EXPECT_FALSE(again->memberList().extends(first->memberList()));
    std::vector<std::string> paths, grownPaths;
    for (const Member& member : again->memberList()) {
        paths.push_back(member.path);
    }
    for (const Member& member : grown->members()) {
        grownPaths.push_back(member.path);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(grownPaths, paths);
    EXPECT_EQ(contents(archive),
              (std::map<std::string, std::string>{{"a", "a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}}));
}

// The index an append leaves in the cache is made from the headers just
// written; it must read exactly as the file does when opened afresh.
TEST(Update, IndexAfterAnAppendMatchesAFreshRead) {
    KeptArchives kept;
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE("level " + std::to_string(level));
        TempDir dir;
        const fs::path archive = dir / "a.lzh";
        writeFile(dir / "src/first.txt", sampleText(3000, 1));
        writeFile(dir / "src/noise.bin", randomBytes(500, 2)); // stored: does not shrink
        writeFile(dir / "src/text.txt", sampleText(20000, 3));
        writeFile(dir / "src/empty", "");
        fs::create_directories(dir / "src/sub");
        WriteOptions options;
        options.headerLevel = level;
        updateArchive(archive, adding(kept, dir, {"first.txt"}), options);
        openKept(kept, archive);
        for (const char* name : {"noise.bin", "text.txt", "empty", "sub"}) {
            UpdateRequest request = adding(kept, dir, {name});
            if (std::string(name) == "sub") {
                request.add[0].archivePath = "sub/";
            }
            updateArchive(archive, request, options);
        }
        const auto cached = openKept(kept, archive);
        const auto fresh = Archive::open(archive);
        EXPECT_EQ(cached->endOffset(), fresh->endOffset());
        ASSERT_EQ(cached->members().size(), 5u);
        ASSERT_EQ(fresh->members().size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            const Member& a = cached->members()[i];
            const Member& b = fresh->members()[i];
            SCOPED_TRACE(b.path);
            EXPECT_EQ(a.path, b.path);
            EXPECT_EQ(a.method, b.method);
            EXPECT_EQ(a.headerOffset, b.headerOffset);
            EXPECT_EQ(a.dataOffset, b.dataOffset);
            EXPECT_EQ(a.compressedSize, b.compressedSize);
            EXPECT_EQ(a.originalSize, b.originalSize);
            EXPECT_EQ(a.crc, b.crc);
            EXPECT_EQ(a.mtime, b.mtime);
            EXPECT_EQ(a.unixMode, b.unixMode);
            EXPECT_EQ(a.type, b.type);
        }
        StringSink sink;
        cached->extract(cached->members()[2], sink);
        EXPECT_EQ(sink.text, sampleText(20000, 3));
    }
}

// A small full file system: the append and the rewrite both run out of
// space midway and must leave the archive as it was.
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "mounting a tmpfs needs root";
        }
        mountPoint_ = dir_ / "small";
        fs::create_directories(mountPoint_);
        if (mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, "size=2m") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs here";
        }
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) {
            umount2(mountPoint_.c_str(), MNT_DETACH);
        }
    }
    TempDir dir_;
    fs::path mountPoint_;
    bool mounted_ = false;
};

TEST_F(FullDisk, AppendAndRewriteFailingMidwayLeaveTheArchiveUntouched) {
    const fs::path archive = mountPoint_ / "a.lzh";
    writeFile(dir_ / "src/small", sampleText(50000, 7));
    writeFile(dir_ / "src/big", randomBytes(1200 * 1024, 8));
    writeFile(dir_ / "src/bigger", randomBytes(1500 * 1024, 9));
    UpdateRequest first;
    first.add = {{dir_ / "src/small", "small"}, {dir_ / "src/big", "big"}};
    updateArchive(archive, first, {});
    const std::string before = readFile(archive);

    struct Case {
        const char* what;
        UpdateRequest request;
    };
    UpdateRequest append;
    append.add = {{dir_ / "src/bigger", "bigger"}};
    UpdateRequest rewrite; // deleting needs a second copy, which does not fit
    rewrite.remove = {"small"};
    for (const Case& c : {Case{"append", append}, Case{"rewrite", rewrite}}) {
        SCOPED_TRACE(c.what);
        try {
            updateArchive(archive, c.request, {});
            ADD_FAILURE() << "no error";
        } catch (const ArchiveError& e) {
            EXPECT_NE(std::string(e.what()).find("No space left"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("unchanged"), std::string::npos) << e.what();
        }
        EXPECT_EQ(readFile(archive), before);
        EXPECT_EQ(std::distance(fs::directory_iterator(mountPoint_), fs::directory_iterator()), 1);
    }
}

TEST(Update, ArchiveReachedThroughALinkStaysBehindTheLink) {
    TempDir dir;
    writeFile(dir / "src/x", "x");
    writeFile(dir / "src/y", "y");
    updateArchive(dir / "real.lzh", adding(dir, {"x", "y"}), {});
    fs::create_symlink("real.lzh", dir / "link.lzh");
    UpdateRequest remove;
    remove.remove = {"x"};
    updateArchive(dir / "link.lzh", remove, {});
    EXPECT_TRUE(fs::is_symlink(dir / "link.lzh"));
    EXPECT_EQ(contents(dir / "real.lzh"), (std::map<std::string, std::string>{{"y", "y"}}));
}

TEST(Update, StoppingFromTheProgressCallbackLeavesTheArchiveUntouched) {
    TempDir dir;
    const fs::path archive = dir / "a.lzh";
    writeFile(dir / "src/x", sampleText(300000, 21));
    writeFile(dir / "src/y", sampleText(300000, 22));
    updateArchive(archive, adding(dir, {"x"}), {});
    const std::string before = readFile(archive);
    struct Stop {};
    const ProgressCallback stop = [](std::uint64_t done, std::uint64_t, const std::string&) {
        if (done > 100000) {
            throw Stop{};
        }
    };
    // New name: appended in place; same name: rewritten beside it.
    for (const char* name : {"y", "x"}) {
        SCOPED_TRACE(name);
        UpdateRequest request;
        request.add = {{dir / "src/y", name}};
        EXPECT_THROW(updateArchive(archive, request, {}, stop), Stop);
        EXPECT_EQ(readFile(archive), before);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    }
}

// More files replacing members than a change holds from its plan to its
// write: in their members' order they are taken from the files again while
// the archive is copied; in another order they are all held. Either way each
// goes in its member's place, with the new names after them.
TEST(Update, ManyReplacementsGoInTheirMembersPlacesInAnyOrder) {
    TempDir dir;
    constexpr int count = 4200;
    std::vector<NewMember> files;
    for (int i = 0; i < count; ++i) {
        const std::string name = "f" + std::to_string(10000 + i) + ".txt";
        writeFile(dir / "src" / name, "old " + std::to_string(i));
        files.push_back({dir / "src" / name, name});
    }
    const fs::path first = dir / "first.lzh";
    UpdateRequest create;
    create.add = files;
    ASSERT_EQ(updateArchive(first, create, {}).added.size(), std::size_t{count});
    for (int i = 0; i < count; i += 7) {
        writeFile(files[static_cast<std::size_t>(i)].source, "new " + std::to_string(i));
    }
    writeFile(dir / "src/zz-new.txt", "a new name");
    files.push_back({dir / "src/zz-new.txt", "zz-new.txt"});
    std::vector<std::string> archives;
    for (const bool reversed : {false, true}) {
        const fs::path copy = dir / (reversed ? "reversed.lzh" : "inorder.lzh");
        fs::copy_file(first, copy);
        UpdateRequest again;
        again.add = files;
        if (reversed) {
            std::reverse(again.add.begin(), again.add.end());
        }
        const UpdateResult result = updateArchive(copy, again, {});
        EXPECT_EQ(result.added.size(), std::size_t{count + 1}) << reversed;
        archives.push_back(readFile(copy));
        const auto members = Archive::open(copy)->members();
        ASSERT_EQ(members.size(), std::size_t{count + 1});
        EXPECT_EQ(members.front().path, "f10000.txt");
        EXPECT_EQ(members.back().path, "zz-new.txt");
        const auto decoded = contents(copy);
        EXPECT_EQ(decoded.at("f10007.txt"), "new 7");
        EXPECT_EQ(decoded.at("f10008.txt"), "old 8");
    }
    EXPECT_EQ(archives[0], archives[1]);
}
