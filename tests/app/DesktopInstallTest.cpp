// `cmake --install` into a temporary prefix: the programs, the ZIP module in
// the place the installed program looks first, the desktop entry, the icons
// and the LZH type.

#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kiri::test {
namespace {

namespace fs = std::filesystem;

TEST(DesktopInstallTest, InstallsKiriAsADesktopProgram) {
    KIRI_REQUIRE_PROGRAM("cmake");
    TempDir prefix;
    const fs::path build = fs::path(KIRI_BIN_DIR).parent_path();
    const auto installed =
        runProcess({"cmake", "--install", build.string(), "--prefix", prefix.path().string()});
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;

    for (const char* file :
         {"bin/kiri", "bin/kiri-lha", "lib/kiri/libkiri-unzip.so",
          "share/applications/kiri.desktop", "share/mime/packages/kiri-lzh.xml"}) {
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    }
    for (const char* size :
         {"16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"}) {
        const fs::path icon = prefix / "share/icons/hicolor" / size / "apps/kiri.png";
        ASSERT_TRUE(fs::is_regular_file(icon)) << icon;
        EXPECT_EQ(readFile(icon).substr(1, 3), "PNG") << icon;
    }

    const std::string entry = readFile(prefix / "share/applications/kiri.desktop");
    for (const char* line : {"Exec=kiri %f\n", "Name[ja]=ｷﾘｺ\n", "Icon=kiri\n",
                             "MimeType=application/x-lha;application/x-lzh-compressed;"
                             "application/zip;\n"}) {
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    }
    if (findProgram("desktop-file-validate")) {
        const auto valid = runProcess(
            {"desktop-file-validate", (prefix / "share/applications/kiri.desktop").string()});
        EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
        EXPECT_EQ(valid.out + valid.err, "");
    }
    if (findProgram("update-mime-database")) {
        // The install updated the prefix's MIME database: *.lzh is LHA.
        EXPECT_NE(readFile(prefix / "share/mime/globs2").find("application/x-lha:*.lzh"),
                  std::string::npos);
    }
    // The installed program runs from the prefix.
    const auto version = runProcess({(prefix / "bin/kiri").string(), "--version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
}

} // namespace
} // namespace kiri::test
