/*
 * Turns the URL list of a drop into items and checks what is kept. Of the eight URLs, six name
 * things on disk and come back in their order, the folder flagged as one. The local path that does
 * not exist goes to a separate list, and the web address appears in neither.
 */
#include "support/Files.h"
#include "support/QtTestEnvironment.h"
#include "support/TempDir.h"
#include "viewers/FileDropHandler.h"

#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

namespace kiri::test {
namespace {

namespace fs = std::filesystem;
using viewers::DroppedItem;
using viewers::FileDropHandler;

const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

TEST(FileDropItemsTest, LocalFilesOfTheUriListInOrder) {
    TempDir temp;
    // Names a shell or a command line would trip over; the case stays.
    const fs::path blank = temp / "My File.TXT";
    const fs::path quote = temp / "say \"hi\".txt";
    const fs::path dash = temp / "-r";
    const fs::path japanese = temp / "日本語.LZH";
    // The URI list separates its entries by line breaks, so a break inside a name survives only
    // because the URL encodes it as %0A.
    const fs::path newline = temp / "two\nlines";
    const fs::path folder = temp / "dir.with.dots";
    for (const fs::path& file : {blank, quote, dash, japanese, newline}) {
        writeFile(file, "x");
    }
    // The folder has to exist, or its path would count as vanished like gone.lzh.
    fs::create_directories(folder);

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Q(blank)),
                  QUrl(QStringLiteral("https://example.invalid/a.lzh")),
                  QUrl::fromLocalFile(Q(quote)), QUrl::fromLocalFile(Q(temp / "gone.lzh")),
                  QUrl::fromLocalFile(Q(dash)), QUrl::fromLocalFile(Q(japanese)),
                  QUrl::fromLocalFile(Q(newline)), QUrl::fromLocalFile(Q(folder))});
    // The list as it travels: percent-encoded.
    ASSERT_TRUE(data.data("text/uri-list").contains("My%20File.TXT"));

    QStringList vanished;
    const auto items = FileDropHandler::ItemsOf(data, &vanished);
    const std::vector<DroppedItem> expected{{Q(blank), false},   {Q(quote), false},
                                            {Q(dash), false},    {Q(japanese), false},
                                            {Q(newline), false}, {Q(folder), true}};
    EXPECT_EQ(items, expected);
    EXPECT_EQ(vanished, QStringList{Q(temp / "gone.lzh")});
}

} // namespace
} // namespace kiri::test
