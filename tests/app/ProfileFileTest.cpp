/*
 * Checks reading and writing of an INI file through ProfileFile. WriteString changes the copy in
 * memory and Commit puts it on disk, so cases either compare the file's whole text after Commit or
 * read it back through a second ProfileFile. Between them they cover name matching, what happens
 * to lines that were not changed, values that are hard to store, text in code page 932 and
 * directories that refuse the write. The last case checks where the default file lives.
 */
#include "app/ProfileFile.h"

#include "support/Files.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using kiri::app::ProfileFile;
using kiri::test::readFile;
using kiri::test::TempDir;
using kiri::test::writeFile;

namespace {

QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

TEST(ProfileFile, NamesMatchWithoutRegardToCase) {
    TempDir dir;
    writeFile(dir / "KIRI.INI", "[Flags]\nMainFlag=1\n[path]\nFilePath = /home/Me/Arc \n");
    ProfileFile file(Q(dir / "KIRI.INI"));
    // Section and key names are compared without case, in both directions: "FLAGS" finds [Flags]
    // and "Path" finds [path]. Values keep theirs, as /home/Me/Arc shows.
    EXPECT_EQ(file.GetString("FLAGS", "mainflag"), "1");
    EXPECT_EQ(file.GetString("Path", "FILEPATH"), "/home/Me/Arc"); // blanks around trimmed
    EXPECT_EQ(file.GetString("Path", "Missing", "dflt"), "dflt");
    EXPECT_EQ(file.GetString("NoSection", "FilePath", "dflt"), "dflt");
}

TEST(ProfileFile, MissingAndEmptyKeysDiffer) {
    TempDir dir;
    writeFile(dir / "KIRI.INI", "[Fonts]\nFontName1=\n");
    ProfileFile file(Q(dir / "KIRI.INI"));
    EXPECT_TRUE(file.HasKey("Fonts", "FontName1"));
    // The default stands in for a key that is missing, not for one that is there with nothing
    // after its equals sign.
    EXPECT_EQ(file.GetString("Fonts", "FontName1", "Terminal"), "");
    EXPECT_EQ(file.GetString("Fonts", "FontName2", "Terminal"), "Terminal");
}

TEST(ProfileFile, WritesKeepEveryOtherLineInItsOrder) {
    TempDir dir;
    const std::string before = "; kept comment\n"
                               "[Path]\n"
                               "FilePath=/old\n"
                               "Unknown=stays\n"
                               "\n"
                               "[Flags]\n"
                               "MAINFLAG=0\n"
                               "stray line without equals\n";
    writeFile(dir / "KIRI.INI", before);
    ProfileFile file(Q(dir / "KIRI.INI"));
    file.WriteString("path", "filepath", "/new"); // replaced in place, file's spelling kept
    file.WriteString("Path", "DirPath", "/d");    // new key: end of its section
    file.WriteString("Flags", "MainFlag", "1");
    file.WriteString("Color", "BackColor1", "255"); // new section: end of file
    ASSERT_TRUE(file.Commit().ok);
    // DirPath lands above the blank line that closes [Path], not below it, and the new [Color]
    // section gets a blank line of its own in front. The stray line keeps its place although it is
    // no key.
    EXPECT_EQ(readFile(dir / "KIRI.INI"), "; kept comment\n"
                                          "[Path]\n"
                                          "FilePath=/new\n"
                                          "Unknown=stays\n"
                                          "DirPath=/d\n"
                                          "\n"
                                          "[Flags]\n"
                                          "MAINFLAG=1\n"
                                          "stray line without equals\n"
                                          "\n"
                                          "[Color]\n"
                                          "BackColor1=255\n");
    // The write went through a temporary file that is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(ProfileFile, ValuesComeBackAsWritten) {
    TempDir dir;
    const QString path = Q(dir / "sub" / "KIRI.INI"); // directory made on commit
    // Reading trims blanks around a value, so " leading" and "trailing " survive only if writing
    // protects them, and a value with quotes of its own must not lose those. "a=b=c" has to be
    // split at the first equals sign alone.
    const QString values[] = {"",      " leading",     "trailing ",  "\"quoted\"",
                              "a=b=c", "日本語のパス", "C:\\WINDOWS"};
    {
        // The inner block ends this object's life before the file is read again, so the values
        // checked below can come only from the disk.
        ProfileFile file(path);
        EXPECT_FALSE(file.Exists());
        // The bound must match the number of entries in values, here and in the loop that reads
        // them back.
        for (int i = 0; i < 7; ++i) {
            file.WriteString("S", QString("K%1").arg(i), values[i]);
        }
        ASSERT_TRUE(file.Commit().ok);
    }
    ProfileFile file(path);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(file.GetString("S", QString("K%1").arg(i)), values[i]) << i;
    }
}

TEST(ProfileFile, ReadsShiftJisAndWindowsLineEnds) {
    TempDir dir;
    // "[Path]\r\nFilePath=C:\日本\表\r\n" in code page 932; "表" ends in 0x5C.
    writeFile(dir / "KIRI.INI",
              kiri::test::hex("5b 50 61 74 68 5d 0d 0a 46 69 6c 65 50 61 74 68 3d 43 3a 5c"
                              "93 fa 96 7b 5c 95 5c 0d 0a"));
    ProfileFile file(Q(dir / "KIRI.INI"));
    // 0x5C is the path separator in this text and also the second byte of 表 (95 5C). Decoding has
    // to take the bytes in pairs, or a false separator would split the character.
    EXPECT_EQ(file.GetString("Path", "FilePath"), QStringLiteral("C:\\日本\\表"));
    file.WriteString("Path", "DirPath", "x");
    ASSERT_TRUE(file.Commit().ok);
    // One changed key is enough to turn the whole file into UTF-8 with plain line feeds, the
    // untouched FilePath line included.
    EXPECT_EQ(readFile(dir / "KIRI.INI"), "[Path]\nFilePath=C:\\日本\\表\nDirPath=x\n");
}

TEST(ProfileFile, UnwritableDirectoryIsReportedAndNothingIsLost) {
    TempDir dir;
    // A plain file where the settings directory belongs stops even root.
    writeFile(dir / "cfg", "not a directory");
    ProfileFile file(Q(dir / "cfg" / "KIRI.INI"));
    file.WriteString("Path", "FilePath", "/b");
    const auto result = file.Commit();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains("KIRI.INI")) << result.error.toStdString();
    // The value is still there for another try.
    EXPECT_EQ(file.GetString("Path", "FilePath"), "/b");
    EXPECT_TRUE(file.HasChanges());
    // With the plain file out of the way, Commit can make the directory. No WriteString is
    // repeated, so the text written comes from the change kept after the failure.
    std::filesystem::remove(dir / "cfg");
    EXPECT_TRUE(file.Commit().ok);
    EXPECT_EQ(readFile(dir / "cfg" / "KIRI.INI"), "[Path]\nFilePath=/b\n");
}

TEST(ProfileFile, ReadOnlyDirectoryKeepsTheOldFile) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root";
    }
    TempDir dir;
    writeFile(dir / "cfg" / "KIRI.INI", "[Path]\nFilePath=/a\n");
    // Reading and entering stay allowed, so the old file can be loaded, but no temporary file can
    // be created beside it. KIRI.INI itself is still writable, so overwriting it in place would be
    // noticed by the last check.
    std::filesystem::permissions(dir / "cfg", std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_exec);
    ProfileFile file(Q(dir / "cfg" / "KIRI.INI"));
    file.WriteString("Path", "FilePath", "/b");
    const auto result = file.Commit();
    // Entries cannot be deleted from a directory without write permission, so it is given back
    // before the temporary directory is cleared away.
    std::filesystem::permissions(dir / "cfg", std::filesystem::perms::owner_all);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(readFile(dir / "cfg" / "KIRI.INI"), "[Path]\nFilePath=/a\n");
}

TEST(ProfileFile, DefaultPathFollowsXdgConfigHome) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // The environment belongs to the whole process, so the value set here would be seen by later
    // tests in the same run; hence the copy taken above.
    qputenv("XDG_CONFIG_HOME", "/tmp/cfg-test");
    EXPECT_EQ(kiri::app::DefaultProfilePath(), "/tmp/cfg-test/kiri/KIRI.INI");
    qunsetenv("XDG_CONFIG_HOME");
    // Without the variable the path starts in the home directory of whoever runs the test, so just
    // its end is compared.
    EXPECT_TRUE(kiri::app::DefaultProfilePath().endsWith("/.config/kiri/KIRI.INI"));
    qputenv("XDG_CONFIG_HOME", saved);
}
