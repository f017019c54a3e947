/*
 * Checks that members put into a MemberList come back with the same values, whether the list was
 * built at once or grown by appending. Members with extreme or unusual values go in, and each one
 * read back is compared field by field with its source. The second half grows two lists from one
 * common start, which also shows that neither append disturbs the other's members.
 */
#include "lha/MemberList.h"

#include <gtest/gtest.h>

using namespace kiri::lha;

namespace {

// Uses EXPECT rather than ASSERT, so one differing field does not hide the others. A field added
// to Member needs a line here, or its loss in a list goes unnoticed.
void expectSame(const Member& a, const Member& b) {
    EXPECT_EQ(a.headerOffset, b.headerOffset);
    EXPECT_EQ(a.dataOffset, b.dataOffset);
    EXPECT_EQ(a.headerSize, b.headerSize);
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.method, b.method);
    EXPECT_EQ(a.osId, b.osId);
    EXPECT_EQ(a.compressedSize, b.compressedSize);
    EXPECT_EQ(a.originalSize, b.originalSize);
    EXPECT_EQ(a.crc, b.crc);
    EXPECT_EQ(a.hasCrc, b.hasCrc);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.path, b.path);
    EXPECT_EQ(a.rawPath, b.rawPath);
    EXPECT_EQ(a.linkTarget, b.linkTarget);
    EXPECT_EQ(a.mtime, b.mtime);
    EXPECT_EQ(a.createTime, b.createTime);
    EXPECT_EQ(a.accessTime, b.accessTime);
    EXPECT_EQ(a.dosAttributes, b.dosAttributes);
    EXPECT_EQ(a.unixMode, b.unixMode);
    EXPECT_EQ(a.uid, b.uid);
    EXPECT_EQ(a.gid, b.gid);
    EXPECT_EQ(a.userName, b.userName);
    EXPECT_EQ(a.groupName, b.groupName);
    EXPECT_EQ(a.comment, b.comment);
}

std::vector<Member> sampleMembers() {
    Member file;
    // 2^32, one more than 32 bits hold; both sizes below are also beyond 4,294,967,295, so a value
    // narrowed to 32 bits would come back changed.
    file.headerOffset = 0x1'0000'0000ull;
    file.headerSize = 61;
    file.dataOffset = file.headerOffset + 61;
    file.level = 2;
    file.method = "-lh5-";
    file.osId = 'U';
    file.compressedSize = 5'000'000'000ull;
    file.originalSize = 6'000'000'000ull;
    file.crc = 0xBEEF;
    file.path = file.rawPath = "src/main.c";
    // One day before the Unix epoch, so the sign has to survive.
    file.mtime = -86400;
    file.unixMode = 0100644;
    file.uid = 1000;
    file.gid = 0;
    file.dosAttributes = 0x21;

    Member directory;
    directory.method = "-lhd-";
    directory.type = MemberType::Directory;
    directory.path = "日本語/";
    // Other bytes than path, so a list that kept just one of the two names would fail.
    directory.rawPath = "\x93\xfa\x96\x7b\x8c\xea/";
    directory.hasCrc = false;

    Member link = file;
    link.type = MemberType::Symlink;
    link.path = link.rawPath = "lib/libz.so";
    link.linkTarget = "libz.so.1";
    link.userName = "user";
    link.groupName = "staff";

    Member amiga;
    amiga.level = 3;
    amiga.osId = 'A';
    amiga.method = "-lh0-";
    amiga.path = amiga.rawPath = "Devs/Kickstart";
    amiga.comment = "a comment";
    amiga.createTime = 1'700'000'000;
    amiga.accessTime = 1'700'000'001;

    Member odd;
    odd.method = "-long-method-"; // longer than a record holds
    odd.path = "";                // nothing in the text arena
    odd.rawPath = "x";

    return {file, directory, link, amiga, odd};
}

} // namespace

// Every field comes back as it went in, also from a list grown from another
// and from one that had to copy a storage already grown by someone else.
TEST(MemberList, RecordsGiveBackEveryField) {
    const std::vector<Member> members = sampleMembers();
    const MemberList list(members);
    ASSERT_EQ(list.size(), members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(i);
        expectSame(list[i], members[i]);
        EXPECT_EQ(list.path(i), members[i].path);
    }

    const MemberList head(std::vector<Member>(members.begin(), members.begin() + 2));
    const MemberList grown = head.appended({members[2], members[3]});
    EXPECT_TRUE(grown.extends(head));
    const MemberList branch = head.appended({members[4]}); // head no longer the longest
    EXPECT_FALSE(branch.extends(head));
    ASSERT_EQ(grown.size(), 4u);
    ASSERT_EQ(branch.size(), 3u);
    // Read only after branch was made from the same head: had that append taken the place behind
    // head's two members, grown[2] would now hold members[4].
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        expectSame(grown[i], members[i]);
    }
    expectSame(branch[2], members[4]);
    std::size_t n = 0;
    for (const Member& member : grown) {
        expectSame(member, members[n++]);
    }
    // Catches an iteration that ends early, which the comparisons inside the loop cannot see.
    EXPECT_EQ(n, 4u);
}
