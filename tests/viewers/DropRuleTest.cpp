/*
 * Feeds lists of dropped files and folders to DropRule::Decide and compares the steps it returns.
 * The decision rests on the items, the modifier key, the kind of the open archive and whether the
 * ZIP module is there; the paths are plain text and need not exist on disk. An empty list of steps
 * means the drop does nothing. The steps are compared in order, since the first usable archive
 * opens in place and later ones start copies.
 */
#include "viewers/DropRule.h"

#include <gtest/gtest.h>

namespace kiri::test {
namespace {

using app::ArchiveKind;
using viewers::DroppedItem;
using viewers::DropRule;
using viewers::DropStep;
using Kind = DropStep::Kind;

DroppedItem File(const char* path) {
    return {QString::fromUtf8(path), false};
}
// The flag alone makes it a folder, so "/d/old.lzh" is packed as a directory in spite of its name.
DroppedItem Folder(const char* path) {
    return {QString::fromUtf8(path), true};
}

TEST(DropRuleTest, EachDropTakesItsRule) {
    struct Case {
        const char* what;
        std::vector<DroppedItem> items;
        // Decides between packing and opening when several items are dropped. It does not help a
        // single ZIP archive without the module: that row holds it and still expects ZipMissing.
        bool modifier;
        ArchiveKind open;
        bool zip;
        std::vector<DropStep> steps;
    };
    // The extension comes from the last part of the path, in either case: New.LZH opens, while
    // /a.lzh/notes is packed. Nothing is packed while a ZIP archive is open. Several items without
    // a modifier are searched for archives and the others passed over: of a.lzh, b.txt, c.zip and
    // d.LHA the first opens here and the last two start copies. If the module is absent and a.zip
    // comes first, it yields ZipMissing and b.lzh opens here instead; c.zip after it still goes to
    // a copy.
    const Case cases[] = {
        {"one LZH archive opens",
         {File("/d/New.LZH")},
         false,
         ArchiveKind::Lzh,
         false,
         {{Kind::OpenHere, {"/d/New.LZH"}}}},
        {"a dotted directory and name",
         {File("/my.dir/backup.2024.lzh")},
         false,
         ArchiveKind::Zip,
         false,
         {{Kind::OpenHere, {"/my.dir/backup.2024.lzh"}}}},
        {"one ZIP archive with the module",
         {File("/d/a.zip")},
         false,
         ArchiveKind::Lzh,
         true,
         {{Kind::OpenHere, {"/d/a.zip"}}}},
        {"one ZIP archive without it",
         {File("/d/a.zip")},
         true,
         ArchiveKind::Lzh,
         false,
         {{Kind::ZipMissing, {"/d/a.zip"}}}},
        {"one file is packed",
         {File("/d/README.txt")},
         false,
         ArchiveKind::Lzh,
         false,
         {{Kind::PackFiles, {"/d/README.txt"}}}},
        {"a file whose directory ends in .lzh",
         {File("/a.lzh/notes")},
         false,
         ArchiveKind::Lzh,
         false,
         {{Kind::PackFiles, {"/a.lzh/notes"}}}},
        {"one file while a ZIP archive is open",
         {File("/d/README.txt")},
         false,
         ArchiveKind::Zip,
         true,
         {}},
        {"one folder, read-only or hidden alike",
         {Folder("/d/.Hidden")},
         false,
         ArchiveKind::Lzh,
         false,
         {{Kind::PackDirectory, {"/d/.Hidden"}}}},
        {"a folder named like an archive",
         {Folder("/d/old.lzh")},
         false,
         ArchiveKind::Lzh,
         false,
         {{Kind::PackDirectory, {"/d/old.lzh"}}}},
        {"a folder while a ZIP archive is open",
         {Folder("/d/src")},
         false,
         ArchiveKind::Zip,
         true,
         {}},
        {"several with a modifier: all packed, archives too",
         {File("/d/a.txt"), File("/d/b.lzh"), Folder("/d/c")},
         true,
         ArchiveKind::Lzh,
         false,
         {{Kind::PackFiles, {"/d/a.txt", "/d/b.lzh", "/d/c"}}}},
        {"several with a modifier, ZIP archive open",
         {File("/d/a.txt"), File("/d/b.txt")},
         true,
         ArchiveKind::Zip,
         true,
         {}},
        {"several text files without a modifier",
         {File("/d/a.txt"), File("/d/b.txt")},
         false,
         ArchiveKind::Lzh,
         false,
         {}},
        {"three archives: the first here, two copies",
         {File("/d/a.lzh"), File("/d/b.txt"), File("/d/c.zip"), File("/d/d.LHA")},
         false,
         ArchiveKind::Lzh,
         true,
         {{Kind::OpenHere, {"/d/a.lzh"}},
          {Kind::StartCopy, {"/d/c.zip"}},
          {Kind::StartCopy, {"/d/d.LHA"}}}},
        {"a ZIP archive first without the module",
         {File("/d/a.zip"), File("/d/b.lzh"), File("/d/c.zip")},
         false,
         ArchiveKind::Lzh,
         false,
         {{Kind::ZipMissing, {"/d/a.zip"}},
          {Kind::OpenHere, {"/d/b.lzh"}},
          {Kind::StartCopy, {"/d/c.zip"}}}},
        {"several in a dotted directory still open",
         {File("/my.dir/a.lzh"), File("/x/b.lzh")},
         false,
         ArchiveKind::Lzh,
         false,
         {{Kind::OpenHere, {"/my.dir/a.lzh"}}, {Kind::StartCopy, {"/x/b.lzh"}}}},
        {"nothing dropped", {}, false, ArchiveKind::Lzh, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto steps = DropRule::Decide(c.items, c.modifier, {c.open, c.zip});
        // The counts must agree before the loop indexes both lists.
        ASSERT_EQ(steps.size(), c.steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(int(steps[i].kind), int(c.steps[i].kind)) << i;
            EXPECT_EQ(steps[i].paths, c.steps[i].paths) << i;
        }
    }
}

TEST(DropRuleTest, ThousandsOfFilesAreAllPacked) {
    std::vector<DroppedItem> items;
    for (int i = 0; i < 5000; ++i) {
        items.push_back({QStringLiteral("/d/a long file name number %1.txt").arg(i), false});
    }
    const auto steps = DropRule::Decide(items, true, {ArchiveKind::Lzh, false});
    // One step takes the whole lot, about 174,000 characters of path, so the list is not split by
    // number or length.
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].paths.size(), 5000);
    // The last path shows that the order is kept and the end is not cut off.
    EXPECT_EQ(steps[0].paths.last(), QStringLiteral("/d/a long file name number 4999.txt"));
}

} // namespace
} // namespace kiri::test
