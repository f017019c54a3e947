// Extraction to disk: nothing lands outside the target, links are never
// followed, bad data leave nothing behind, and files in the way are treated
// as the conflict policy says.
#include "LzhBytes.h"
#include "lha/Archive.h"
#include "lha/CommandInterpreter.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kiri::lha;
using namespace kiri::test::lzh;
using kiri::test::readFile;
using kiri::test::readTree;
using kiri::test::TempDir;
using kiri::test::writeFile;
namespace fs = std::filesystem;
using Status = ExtractOutcome::Status;

namespace {

// A level-2 member holding `data`, named by directory and name records.
std::string member(const std::string& dir, const std::string& name, const std::string& data,
                   std::uint16_t mode = 0100644, std::uint32_t time = 1500000000) {
    // Callers end each directory component with 0xFF, so dir "ro\xFF" and name "tool" read back as
    // ro/tool. The directory record is added only when there is a directory.
    std::vector<Record> records = {{0x00, u16(0)}, {0x01, name}, {0x50, u16(mode)}};
    if (!dir.empty()) {
        records.push_back({0x02, dir});
    }
    return level2(stored(data, time), 'U', records) + data;
}

// "name|target" split at its last "/" into directory and name records, as
// the Unix writers store links.
std::string linkMember(const std::string& name, const std::string& target) {
    Fields f;
    f.method = "-lhd-";
    // Example: name "out" and target "../../etc" join to "out|../../etc". The last "/" is at index
    // 9, so the directory record gets "out|..", 0xFF, "..", 0xFF and the name record gets "etc".
    // With name "sub" and target "." there is no "/", and one name record holds "sub|.".
    const std::string combined = name + "|" + target;
    const auto slash = combined.rfind('/');
    std::vector<Record> records = {{0x50, u16(0120777)}};
    if (slash == std::string::npos) {
        records.push_back({0x01, combined});
    } else {
        std::string dir = combined.substr(0, slash + 1);
        for (char& c : dir) {
            if (c == '/') {
                c = '\xFF';
            }
        }
        records.push_back({0x01, combined.substr(slash + 1)});
        records.push_back({0x02, dir});
    }
    return level2(f, 'U', records);
}

std::string directory(const std::string& dir, std::uint16_t mode, std::uint32_t time) {
    Fields f;
    f.method = "-lhd-";
    f.time = time;
    return level2(f, 'U', {{0x01, ""}, {0x02, dir}, {0x50, u16(mode)}});
}

std::shared_ptr<const Archive> make(const TempDir& dir, const std::string& members) {
    // The added zero byte is the end marker. The file name is fixed, so a second call with the
    // same dir writes over the first archive; a test finishes with one before it makes another.
    writeFile(dir / "t.lzh", members + '\0');
    return Archive::open(dir / "t.lzh");
}

ExtractOutcome extract(const Archive& archive, std::size_t index, const fs::path& target,
                       ConflictPolicy conflict = ConflictPolicy::Skip, bool keepPaths = true) {
    ExtractOptions options;
    options.keepPaths = keepPaths;
    options.conflict = conflict;
    return extractToDirectory(archive, archive.members().at(index), target, options);
}

} // namespace

TEST(Extract, UnsafePathsStayInsideTheTarget) {
    struct Case {
        const char* what;
        std::string archive;
        Status status;
        std::string expectedFile; // relative to the target, "" for none
    };
    // From deep/er/target the path ../../evil would land in deep/evil, and a/../../evil in
    // deep/er/evil. An absolute path or a drive letter is no failure: the leading part is dropped
    // and the rest goes below the target. A link is judged by where it leads, so sub/../other
    // passes although it contains "..".
    const Case cases[] = {
        {"dot-dot component", member("..\xFF..\xFF", "evil", "x"), Status::Failed, ""},
        {"dot-dot inside", member("a\xFF..\xFF..\xFF", "evil", "x"), Status::Failed, ""},
        {"absolute path", member("\xFFtmp\xFF", "abs", "x"), Status::Extracted, "tmp/abs"},
        {"drive letter, level 0", level0(stored("x"), "C:\\DOS\\FILE") + "x", Status::Extracted,
         "DOS/FILE"},
        {"control characters", member("", "a\x1b]0;b\x07", "x"), Status::Extracted, "a_]0;b_"},
        {"link pointing outside", linkMember("out", "../../etc"), Status::Failed, ""},
        {"absolute link", linkMember("abs", "/etc/passwd"), Status::Failed, ""},
        {"link inside", linkMember("in", "sub/../other"), Status::Extracted, "in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The target lies three levels down, so that a path climbing out by one or two levels
        // still ends inside the temporary directory, where the walk below can find it.
        const fs::path target = dir / "deep/er/target";
        auto archive = make(dir, c.archive);
        const ExtractOutcome out = extract(*archive, 0, target);
        EXPECT_EQ(out.status, c.status) << out.message;
        // Nothing beside the archive and the target's own parents.
        std::vector<std::string> outside;
        // rfind with position 0 matches only at the start of the string, so it serves as a prefix
        // test for the target and what it holds.
        for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
            const fs::path rel = fs::relative(e.path(), dir.path());
            if (rel.string().rfind("deep/er/target", 0) != 0 && rel != "t.lzh" && rel != "deep" &&
                rel != "deep/er") {
                outside.push_back(rel.string());
            }
        }
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(outside.empty()) << outside.front();
        if (!c.expectedFile.empty()) {
            // symlink_status looks at the entry itself. The link "in" points to a name that does
            // not exist, and a plain exists() would follow it and report false.
            EXPECT_TRUE(fs::exists(fs::symlink_status(target / c.expectedFile)));
            EXPECT_EQ(out.written, target / c.expectedFile);
        } else {
            EXPECT_FALSE(out.message.empty());
        }
    }
}

TEST(Extract, LinksBelowTheTargetAreNeverFollowed) {
    TempDir dir;
    const fs::path target = dir / "target";
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(target);

    // A link member to a directory inside, then a file written "through" it.
    auto archive = make(dir, linkMember("sub", ".") + member("sub\xFF", "x", "through"));
    // The link leads to the target itself, so writing sub/x through it would create target/x. That
    // stays inside the target, yet it must be refused: a link is no directory to write through.
    EXPECT_EQ(extract(*archive, 0, target).status, Status::Extracted);
    const ExtractOutcome through = extract(*archive, 1, target);
    EXPECT_EQ(through.status, Status::Failed);
    EXPECT_NE(through.message.find("symbolic link"), std::string::npos) << through.message;
    EXPECT_FALSE(fs::exists(target / "x"));

    // A link already in the target, pointing elsewhere: not followed as a
    // directory, and replaced (not written through) as a file.
    fs::create_symlink(elsewhere, target / "pre");
    // victim does not exist. Following the link would create it in elsewhere, and a check that
    // follows links would see no file in the way at all.
    fs::create_symlink(elsewhere / "victim", target / "file");
    auto second = make(dir, member("pre\xFF", "x", "a") + member("", "file", "b"));
    // Overwrite allows a file to be replaced, but not a linked directory in the path to be used.
    EXPECT_EQ(extract(*second, 0, target, ConflictPolicy::Overwrite).status, Status::Failed);
    // Skip has to run before Overwrite, while the link is still there.
    EXPECT_EQ(extract(*second, 1, target, ConflictPolicy::Skip).status, Status::Skipped);
    EXPECT_EQ(extract(*second, 1, target, ConflictPolicy::Overwrite).status, Status::Extracted);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target / "file")));
    EXPECT_EQ(readFile(target / "file"), "b");
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST(Extract, BadDataLeaveNothingBehind) {
    TempDir dir;
    Fields bad = stored("payload");
    bad.crc ^= 0x5555;
    auto archive = make(dir, level2(bad, 'U', {{0x01, "bad.txt"}}) + "payload");
    const fs::path target = dir / "out";
    writeFile(target / "bad.txt", "old contents");
    // With Overwrite, the old file would be replaced if the data were good. That it survives shows
    // that the bad data were noticed before the replacement.
    const ExtractOutcome out = extract(*archive, 0, target, ConflictPolicy::Overwrite);
    EXPECT_EQ(out.status, Status::Failed);
    EXPECT_NE(out.message.find("CRC"), std::string::npos) << out.message;
    // The file in the way is kept and no temporary file is left.
    EXPECT_EQ(readTree(target), (std::map<std::string, std::string>{{"bad.txt", "old contents"}}));
}

TEST(Extract, ConflictPolicies) {
    TempDir dir;
    auto archive = make(dir, member("", "name.txt", "member", 0100644, 1500000000) +
                                 member("", ".hidden", "dot"));
    const fs::path target = dir / "out";
    // Puts the file in the way back to a known content and time. The write has to come first,
    // because writing sets the modification time to now; utimensat then sets access and
    // modification time to mtime.
    const auto existing = [&](std::time_t mtime) {
        writeFile(target / "name.txt", "existing");
        const timespec t[2] = {{mtime, 0}, {mtime, 0}};
        utimensat(AT_FDCWD, (target / "name.txt").c_str(), t, 0);
    };
    struct Case {
        ConflictPolicy policy;
        std::time_t existingTime;
        Status status;
        std::string content;
    };
    // The member's time is 1500000000. OverwriteIfNewer replaces a file from 1400000000, since the
    // member is newer, and keeps one from 1600000000. The plain Overwrite case uses the newer file
    // to show that times do not matter there.
    const Case cases[] = {
        {ConflictPolicy::Skip, 1400000000, Status::Skipped, "existing"},
        {ConflictPolicy::Overwrite, 1600000000, Status::Extracted, "member"},
        {ConflictPolicy::OverwriteIfNewer, 1400000000, Status::Extracted, "member"},
        {ConflictPolicy::OverwriteIfNewer, 1600000000, Status::Skipped, "existing"},
    };
    for (const Case& c : cases) {
        existing(c.existingTime);
        EXPECT_EQ(extract(*archive, 0, target, c.policy).status, c.status);
        EXPECT_EQ(readFile(target / "name.txt"), c.content);
    }

    existing(1400000000);
    ExtractOptions ask;
    ask.conflict = ConflictPolicy::Ask;
    std::vector<fs::path> asked;
    // Answers no, which must count as Skipped. The recorded paths then show that the question came
    // exactly once and with the full path of the file in the way.
    ask.askOverwrite = [&](const fs::path& p) {
        asked.push_back(p);
        return false;
    };
    EXPECT_EQ(extractToDirectory(*archive, archive->members()[0], target, ask).status,
              Status::Skipped);
    EXPECT_EQ(asked, std::vector<fs::path>{target / "name.txt"});

    // -m2: NAME(1).EXT, NAME(2).EXT; a leading dot is no extension.
    EXPECT_EQ(extract(*archive, 0, target, ConflictPolicy::RenameNew).written,
              target / "name(1).txt");
    EXPECT_EQ(extract(*archive, 0, target, ConflictPolicy::RenameNew).written,
              target / "name(2).txt");
    EXPECT_EQ(readFile(target / "name(2).txt"), "member");
    // Nothing is in the way yet, so this writes .hidden itself and gives the next call something
    // to conflict with.
    extract(*archive, 1, target);
    EXPECT_EQ(extract(*archive, 1, target, ConflictPolicy::RenameNew).written,
              target / ".hidden(1)");
}

TEST(Extract, PermissionsTimesAndDirectoriesAfterTheirContents) {
    TempDir dir;
    // The directory comes first and is read-only. Were its mode set at once, an ordinary user
    // could not create tool and data in it, and were its time set at once, creating them would
    // change it again.
    auto archive = make(dir, directory("ro\xFF", 040555, 1300000000) +
                                 member("ro\xFF", "tool", "#!/bin/sh\n", 0106755, 1400000000) +
                                 member("ro\xFF", "data", "d", 0100600, 1400000002));
    const fs::path target = dir / "out";
    std::vector<const Member*> all;
    for (const Member& m : archive->members()) {
        all.push_back(&m);
    }
    ExtractOptions options;
    options.keepPaths = true;
    const auto outcomes = extractMembers(*archive, all, target, options);
    for (const auto& o : outcomes) {
        EXPECT_EQ(o.status, Status::Extracted) << o.message;
    }
    struct stat st {};
    ASSERT_EQ(stat((target / "ro/tool").c_str(), &st), 0);
    // 0106755 is a regular file with 06000 (set-user-id and set-group-id) on top of 0755; masking
    // with 07777 would show those bits if they had been kept.
    EXPECT_EQ(st.st_mode & 07777, 0755u); // set-id bits dropped
    EXPECT_EQ(st.st_mtime, 1400000000);
    ASSERT_EQ(stat((target / "ro/data").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(stat((target / "ro").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0555u);
    EXPECT_EQ(st.st_mtime, 1300000000);

    // One member at a time, in archive order, the directory keeps its time.
    const fs::path single = dir / "single";
    for (const Member* m : all) {
        EXPECT_EQ(extractToDirectory(*archive, *m, single, options).status, Status::Extracted);
    }
    ASSERT_EQ(stat((single / "ro").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1300000000);

    // Without paths, only the base name is written and directories are skipped.
    const fs::path flat = dir / "flat";
    ExtractOptions noPaths;
    EXPECT_EQ(extractToDirectory(*archive, archive->members()[0], flat, noPaths).status,
              Status::Skipped);
    EXPECT_EQ(extractToDirectory(*archive, archive->members()[2], flat, noPaths).written,
              flat / "data");
}

// The e and x commands finish directories after their contents as well: a
// read-only directory ends read-only, and each directory keeps its time,
// also when the archive lists directories after what they hold.
TEST(Extract, CommandsFinishDirectoriesAfterTheirContents) {
    Session session;
    TempDir dir;
    // Only the file t.lzh is needed, so the returned archive is dropped. Creating f changes the
    // time of sub, and creating sub changes the time of ro, so both times have to be set after
    // that.
    make(dir, member("ro\xFFsub\xFF", "f", "x", 0100644, 1400000000) +
                  directory("ro\xFFsub\xFF", 040755, 1350000000) +
                  directory("ro\xFF", 040555, 1300000000));
    const std::pair<const char*, const char*> cases[] = {{"x t.lzh out1/", "out1"},
                                                         {"e -x1 t.lzh out2/ *.*", "out2"}};
    for (const auto& [command, target] : cases) {
        const CommandResult result = runCommand(session, command, dir.path());
        ASSERT_EQ(result.status, 0) << command << "\n" << result.output;
        const fs::path out = dir / target;
        struct stat st {};
        ASSERT_EQ(stat((out / "ro").c_str(), &st), 0) << command;
        EXPECT_EQ(st.st_mode & 07777, 0555u) << command;
        EXPECT_EQ(st.st_mtime, 1300000000) << command;
        ASSERT_EQ(stat((out / "ro/sub").c_str(), &st), 0) << command;
        EXPECT_EQ(st.st_mtime, 1350000000) << command;
        EXPECT_EQ(readFile(out / "ro/sub/f"), "x");
        // Gives the owner write access again; without it an ordinary user could not delete what ro
        // holds.
        fs::permissions(out / "ro", fs::perms::owner_all, fs::perm_options::add);
    }
}
