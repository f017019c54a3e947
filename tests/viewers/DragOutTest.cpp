/*
 * Tests what happens when marked archive entries are dragged out of the window. Open packs and
 * lists a small LZH archive, the test marks its entries, and Extract unpacks them through a
 * library that is either real or just records its calls. The result carries the extracted paths
 * and a failure text side by side, so a partial success shows in both. The mime-data tests need no
 * archive: they hand in a lambda as the extraction and watch when it runs.
 */
#include "../operations/OperationsTestSupport.h"
#include "app/ArchiverLibraryImpl.h"
#include "operations/FileSnapshot.h"
#include "support/QtTestEnvironment.h"
#include "viewers/DragOutExtraction.h"
#include "viewers/DragOutMimeData.h"

#include <QFileInfo>
#include <QUrl>

namespace kiri::test {
namespace {

using viewers::DragOutExtraction;
using viewers::DragOutFiles;
using viewers::DragOutMimeData;

// Only the initialiser matters: it registers the environment before the tests run. GoogleTest
// takes ownership of the object, so nothing here may delete it.
const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

class DragOutTest : public ::testing::Test {
protected:
    DragOutTest() {
        window.workDirectory = temp / "work";
        fs::create_directories(window.workDirectory);
    }
    // A failed ASSERT leaves Open but not the calling test, which goes on with an unloaded window;
    // look at this failure before any that follow it.
    void Open(const std::map<std::string, std::string>& files) {
        MakeArchive(temp / "doc.lzh", files, temp / "src");
        window.archivePath = Q(temp / "doc.lzh");
        ASSERT_TRUE(window.Load());
    }
    DragOutFiles Extract(app::ArchiverLibrary& door) {
        return DragOutExtraction(door, window).Extract(window.MarkedEntries());
    }

    TempDir temp;
    ListedWindow window;
    app::ArchiverLibraryImpl real;
};

TEST_F(DragOutTest, EntriesOfTheSameNameArriveSideBySideInADirectoryOfTheDragsOwn) {
    Open({{"A/README.TXT", "from a"}, {"B/README.TXT", "from b"}, {"TOP.TXT", "top"}});
    window.MarkAll();
    const DragOutFiles first = Extract(real);
    EXPECT_TRUE(first.failure.isEmpty()) << first.failure.toStdString();
    // Three, because a directory is handed over as one item: A and B bring their README.TXT along,
    // which keeps the two files of the same name apart.
    ASSERT_EQ(first.items.size(), 3);
    const QString directory = QFileInfo(first.items[0]).path();
    EXPECT_EQ(QFileInfo(directory).path(), Q(window.workDirectory));
    QStringList names;
    for (const QString& item : first.items) {
        EXPECT_EQ(QFileInfo(item).path(), directory);
        names << QFileInfo(item).fileName();
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{"A", "B", "TOP.TXT"}));
    EXPECT_EQ(readFile(operations::FilesystemPath(directory + "/A/README.TXT")), "from a");
    EXPECT_EQ(readFile(operations::FilesystemPath(directory + "/B/README.TXT")), "from b");
    EXPECT_EQ(readFile(operations::FilesystemPath(directory + "/TOP.TXT")), "top");

    // A second drag gets a directory of its own.
    const DragOutFiles second = Extract(real);
    ASSERT_EQ(second.items.size(), 3);
    EXPECT_NE(QFileInfo(second.items[0]).path(), directory);
}

TEST_F(DragOutTest, OnlyWhatReallyArrivedIsHandedOver) {
    Open({{"A.TXT", "a"}, {"sub dir/-B ü.TXT", "b"}});
    window.MarkAll();
    // A copy of the list from before the change. The window is not loaded again, so it still names
    // two entries while the new archive holds one.
    const auto marked = window.MarkedEntries();

    // The archive changed on disk: one member is gone.
    fs::remove(temp / "doc.lzh");
    MakeArchive(temp / "doc.lzh", {{"A.TXT", "a2"}}, temp / "src2");
    DragOutFiles files = DragOutExtraction(real, window).Extract(marked);
    ASSERT_EQ(files.items.size(), 1);
    EXPECT_EQ(readFile(operations::FilesystemPath(files.items[0])), "a2");
    // Only the start is compared. It gives the number of failed files: 2 asked for, 1 arrived, so
    // 1.
    EXPECT_TRUE(files.failure.startsWith(QStringLiteral("1個のファイルを取り出せませんでした。")))
        << files.failure.toStdString();

    // The archive vanished: nothing is handed over, and the library says why.
    fs::remove(temp / "doc.lzh");
    files = DragOutExtraction(real, window).Extract(marked);
    EXPECT_TRUE(files.items.isEmpty());
    EXPECT_TRUE(files.failure.startsWith(QStringLiteral("2個のファイルを取り出せませんでした。\n")))
        << files.failure.toStdString();
    EXPECT_GT(files.failure.count(u'\n'), 0);
}

TEST_F(DragOutTest, CommandsKeepTheEntriesDirectories) {
    Open({{"A.TXT", "a"}, {"S/B.TXT", "b"}, {"S/C D.TXT", "c"}, {"T/E.TXT", "e"}});
    window.MarkAll();
    const std::string archive = (temp / "doc.lzh").string();
    const std::string work = window.workDirectory.string();
    struct Case {
        app::ArchiveKind kind;
        std::vector<std::string> commands;
    };
    // The order of the rows counts: each Extract takes the next directory number, .drag1 for the
    // first and .drag2 for the second. Only the name with a blank is quoted. For ZIP the four
    // files lie in three directories, the root, S and T, hence three runs.
    const Case cases[] = {
        {app::ArchiveKind::Lzh,
         {"x -p " + archive + "  " + work + "/.drag1/ A.TXT S/B.TXT \"S/C D.TXT\" T/E.TXT"}},
        // The ZIP module drops directories: one run for each.
        {app::ArchiveKind::Zip,
         {"-xv -o -j " + archive + "  " + work + "/.drag2/ A.TXT",
          "-xv -o -j " + archive + "  " + work + "/.drag2/S/ S/B.TXT \"S/C D.TXT\"",
          "-xv -o -j " + archive + "  " + work + "/.drag2/T/ T/E.TXT"}},
    };
    for (const Case& c : cases) {
        app::RecordingArchiverLibrary door;
        window.kind = c.kind;
        Extract(door);
        ASSERT_EQ(door.calls().size(), c.commands.size());
        for (std::size_t i = 0; i < c.commands.size(); ++i) {
            EXPECT_EQ(door.calls()[i].kind, c.kind);
            EXPECT_EQ(door.calls()[i].command, c.commands[i]);
        }
    }
}

TEST(DragOutMimeDataTest, ExtractsOnlyWhenAskedAndOnlyOnce) {
    int runs = 0;
    const QStringList items{QStringLiteral("/w/.drag1/a b.txt"), QStringLiteral("/w/.drag1/日本")};
    DragOutMimeData data([&] {
        ++runs;
        return DragOutFiles{items, {}};
    });
    EXPECT_EQ(data.formats(), (QStringList{"text/uri-list", "text/plain"}));
    EXPECT_TRUE(data.hasUrls());
    // Offering the formats must not start the extraction, which waits until a target asks for the
    // data.
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(data.Produced());

    // Blanks and non-ASCII characters are percent-encoded as UTF-8, and each line, the last too,
    // ends in CRLF.
    EXPECT_EQ(data.data("text/uri-list"),
              QByteArray("file:///w/.drag1/a%20b.txt\r\nfile:///w/.drag1/%E6%97%A5%E6%9C%AC\r\n"));
    EXPECT_EQ(data.urls(),
              (QList<QUrl>{QUrl::fromLocalFile(items[0]), QUrl::fromLocalFile(items[1])}));
    EXPECT_EQ(data.text(), items.join(u'\n'));
    EXPECT_EQ(data.data("application/octet-stream"), QByteArray());
    // Four reads, one of them for a format not offered, yet a single run: the first result is
    // kept.
    EXPECT_EQ(runs, 1);
}

TEST(DragOutMimeDataTest, NothingExtractedCarriesNothing) {
    DragOutMimeData data([] { return DragOutFiles{{}, QStringLiteral("reason")}; });
    EXPECT_TRUE(data.urls().isEmpty());
    EXPECT_TRUE(data.data("text/uri-list").isEmpty());
    // An empty result counts as produced too, and its failure text stays available through
    // Files().
    EXPECT_TRUE(data.Produced());
    EXPECT_EQ(data.Files().failure, QStringLiteral("reason"));
}

} // namespace
} // namespace kiri::test
