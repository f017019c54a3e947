/*
 * Checks that rescuing the work directory's newfile.lzh gives nothing when there is none, and a
 * separate copy in the recovery directory on each later call. A symbolic link under that name is
 * refused.
 */
#include "operations/UnsavedArchiveRescue.h"

#include "support/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using kiri::operations::RescueUnsavedArchive;

TEST(UnsavedArchiveRescue, CopiesTheNewArchiveUnderAFreshNameEachTime) {
    kiri::test::TempDir temp;
    const fs::path work = temp / "LH_TMP0";
    const fs::path recovery = temp / "recovered";

    EXPECT_FALSE(RescueUnsavedArchive(work, recovery)) << "no new archive, nothing to keep";

    // writeFile also creates LH_TMP0, which the test had not made before the first call.
    kiri::test::writeFile(work / "newfile.lzh", "archive bytes");
    const auto first = RescueUnsavedArchive(work, recovery);
    const auto second = RescueUnsavedArchive(work, recovery);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(kiri::test::readFile(*first), "archive bytes");
    EXPECT_EQ(kiri::test::readFile(*second), "archive bytes");
    EXPECT_EQ(first->parent_path(), recovery);

    // A link in the work directory is not followed out of it.
    fs::remove(work / "newfile.lzh");
    fs::create_symlink(temp / "elsewhere", work / "newfile.lzh");
    // Gives the link a real target, so the refusal cannot be put down to a dangling link.
    kiri::test::writeFile(temp / "elsewhere", "not ours");
    EXPECT_FALSE(RescueUnsavedArchive(work, recovery));
}
