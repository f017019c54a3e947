/*
 * Checks how an entry's extension is read: upper-cased, taken after the last dot of the last path
 * component, and empty when that dot begins or ends the name.
 */
#include "viewers/EntryExtension.h"

#include <gtest/gtest.h>

using kiri::viewers::EntryExtension;

TEST(EntryExtension, TheLastExtensionOfTheTrueNameWithoutCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"photo.bmp", "BMP"},     {"scan.2024.BMP", "BMP"}, {"SRC/MAIN.C", "C"},
        {"dir.d/readme", ""},     {".profile", ""},         {"name.", ""},
        {"画像/写真.Bmp", "BMP"}, {"a.tar.gz", "GZ"},
    };
    for (const auto& [path, extension] : cases) {
        EXPECT_EQ(EntryExtension::Of(QString::fromUtf8(path)), QString::fromUtf8(extension))
            << path;
    }
    EXPECT_TRUE(EntryExtension::Is(QStringLiteral("scan.2024.BMP"), QStringLiteral("BMP")));
    // Without a dot the whole word is a name, not an extension.
    EXPECT_FALSE(EntryExtension::Is(QStringLiteral("bmp"), QStringLiteral("BMP")));
}
