/*
 * Checks the question asked before an extracted entry lands on something that exists already.
 * OverwriteCheckDirectory turns the destination, the entry's path and the settings into a
 * directory; AskOverwrite looks there for the entry's file name and puts an OverwriteQuestion to
 * the asker when something is found. ScriptedAsker stands in for the user, so a test sees both the
 * question and what becomes of the answer. The text of the info lines and the rules for new names
 * are checked directly, without an asker.
 */
#include "operations/AskOverwrite.h"

#include "app/Settings.h"
#include "contents/ArchiveEntry.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QString>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <utime.h>
#include <vector>

using namespace kiri::operations;
using kiri::contents::ArchiveEntry;
using kiri::contents::EntryFields;
namespace fs = std::filesystem;

namespace {

// An entry as the listing gives it: the true path, the date and time columns, the size.
ArchiveEntry Entry(const QString& path, qint64 size, const QString& date = "94-03-01",
                   const QString& time = "10:20:30") {
    // The name column is the same whatever the path, and the directory column is upper-cased
    // ("src/Make File.c" gives "SRC/"). Code that used these columns instead of the true path
    // would therefore fail the tests below.
    EntryFields fields;
    fields.path = path;
    fields.size = size;
    fields.inDirectory = path.contains(u'/');
    fields.name = QStringLiteral("NAME    .EXT");
    fields.baseLength = 8;
    fields.extensionStart = 9;
    fields.sizeText = QString::number(size).rightJustified(7, u' ');
    fields.ratio = QStringLiteral(" 50.0%");
    fields.date = date;
    fields.time = time;
    fields.directory = fields.inDirectory ? path.left(path.lastIndexOf(u'/') + 1).toUpper() : "";
    return ArchiveEntry(fields);
}

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Takes whole seconds and sets access and modification time alike. Call it after writing the file,
// since a write renews the modification time.
void SetTime(const fs::path& path, const QDateTime& when) {
    const utimbuf times{when.toSecsSinceEpoch(), when.toSecsSinceEpoch()};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

// Answers from a script and keeps every question it was asked.
class ScriptedAsker : public OverwriteAsker {
public:
    explicit ScriptedAsker(std::initializer_list<OverwriteDecision> answers) : answers_(answers) {}
    // The script needs an answer for every question that comes: front() on an empty deque is
    // undefined. A test that expects no question passes an empty script.
    OverwriteDecision Ask(const OverwriteQuestion& question) override {
        asked.push_back(question);
        OverwriteDecision next = answers_.front();
        answers_.pop_front();
        return next;
    }
    std::vector<OverwriteQuestion> asked;

private:
    std::deque<OverwriteDecision> answers_;
};

} // namespace

TEST(AskOverwrite, NothingInTheWayAnswersWithoutAsking) {
    kiri::test::TempDir dir;
    // The same name in another case is another file: paths keep their case.
    kiri::test::writeFile(dir / "README.TXT", "old");
    kiri::test::writeFile(dir / "sub" / "readme.txt", "elsewhere");
    ScriptedAsker asker{};
    // Neither path is in the way: "readme.txt" differs in case from README.TXT, and the file of
    // that exact name lies in sub, which is not searched. This needs a file system that tells case
    // apart.
    for (const QString& path : {QStringLiteral("readme.txt"), QStringLiteral("doc/Readme.txt")}) {
        EXPECT_EQ(AskOverwrite(Entry(path, 3), Q(dir.path()), asker), OverwriteDecision{})
            << path.toStdString();
    }
    EXPECT_TRUE(asker.asked.empty());
}

TEST(AskOverwrite, AFileInTheWayIsShownBesideTheEntry) {
    kiri::test::TempDir dir;
    const fs::path existing = dir / "Make File.c";
    kiri::test::writeFile(existing, std::string(120000, 'x'));
    SetTime(existing, QDateTime(QDate(1993, 12, 24), QTime(8, 0, 0)));
    ScriptedAsker asker{{OverwriteYes, {}}};

    const OverwriteDecision decision =
        AskOverwrite(Entry("src/Make File.c", 1234), Q(dir.path()), asker);

    EXPECT_EQ(decision, (OverwriteDecision{OverwriteYes, {}}));
    ASSERT_EQ(asker.asked.size(), 1u);
    const OverwriteQuestion& question = asker.asked[0];
    EXPECT_EQ(question.EntryName, QStringLiteral("Make File.c"));
    // The size is right-aligned in seven columns after one blank, so 1234 follows four blanks and
    // 120000 below follows two.
    EXPECT_EQ(question.EntryInfo, QStringLiteral("94-03-01 10:20:30    1234ﾊﾞｲﾄ"));
    EXPECT_EQ(question.TargetDir, Q(dir.path()) + "/");
    // The entry's own "src/" is dropped: the name is looked up straight in the directory given,
    // which gets a closing slash in TargetDir.
    EXPECT_EQ(question.ExistingPath, Q(existing));
    EXPECT_EQ(question.ExistingInfo, QStringLiteral("93-12-24 08:00:00  120000ﾊﾞｲﾄ"));
}

TEST(AskOverwrite, DirectoriesAndDanglingLinksAreInTheWay) {
    kiri::test::TempDir dir;
    fs::create_directory(dir / "a.txt");
    // The link's target does not exist, so a check that follows links would report nothing here.
    // The link itself occupies the name and has to count.
    fs::create_symlink(dir / "nowhere", dir / "b.txt");
    ScriptedAsker asker{{OverwriteNo, {}}, {OverwriteNo, {}}};
    EXPECT_EQ(AskOverwrite(Entry("a.txt", 1), Q(dir.path()), asker).Answer, OverwriteNo);
    // The directory may come with its closing slash or without it, as in the call above.
    EXPECT_EQ(AskOverwrite(Entry("b.txt", 1), Q(dir.path()) + "/", asker).Answer, OverwriteNo);
    EXPECT_EQ(asker.asked.size(), 2u);
}

TEST(AskOverwrite, TheAnswerComesBackAndOnlyARenameKeepsItsName) {
    kiri::test::TempDir dir;
    kiri::test::writeFile(dir / "a.txt", "x");
    const struct {
        OverwriteDecision given, expected;
    } cases[] = {
        {{OverwriteYes, "stray"}, {OverwriteYes, {}}},
        {{OverwriteAll, {}}, {OverwriteAll, {}}},
        {{OverwriteNo, {}}, {OverwriteNo, {}}},
        {{OverwriteCancel, "stray"}, {OverwriteCancel, {}}},
        {{OverwriteRename, "b.txt"}, {OverwriteRename, "b.txt"}},
    };
    // A name given with any answer but rename is dropped, so "stray" must not come back with yes
    // or cancel. The script holds one answer, hence a new asker for each case.
    for (const auto& c : cases) {
        ScriptedAsker asker{c.given};
        EXPECT_EQ(AskOverwrite(Entry("a.txt", 1), Q(dir.path()), asker), c.expected)
            << c.given.Answer;
    }
}

// With DirXFlag at 1 the member's directory is added in its true case, "Src/Util/" and not the
// column's "SRC/UTIL/". A closing slash on the destination is not doubled, and a member's leading
// slash does not lead out of it: "/abs/make.c" under "/out" gives "/out/abs/".
TEST(AskOverwrite, CheckDirectoryFollowsTheXOptionAndTheTruePath) {
    kiri::app::Settings x1;
    x1.DirXFlag = 1;
    kiri::app::Settings x0;
    const struct {
        const char* destination;
        const char* path;
        const kiri::app::Settings& settings;
        const char* expected;
    } cases[] = {
        {"/out", "Src/Util/make.c", x1, "/out/Src/Util/"},
        {"/out/", "Src/Util/make.c", x1, "/out/Src/Util/"},
        {"/out", "/abs/make.c", x1, "/out/abs/"},
        {"/out", "make.c", x1, "/out/"},
        {"/out", "Src/Util/make.c", x0, "/out/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OverwriteCheckDirectory(c.destination, Entry(c.path, 1), c.settings),
                  QString::fromUtf8(c.expected))
            << c.path;
    }
}

TEST(AskOverwrite, WithTheXOptionTheFileInTheMembersDirectoryIsFound) {
    kiri::test::TempDir dir;
    kiri::test::writeFile(dir / "Src" / "Main.c", "x");
    kiri::app::Settings settings;
    settings.DirXFlag = 1;
    const ArchiveEntry entry = Entry("Src/Main.c", 1);
    ScriptedAsker asker{{OverwriteAll, {}}};
    const QString check = OverwriteCheckDirectory(Q(dir.path()), entry, settings);
    EXPECT_EQ(AskOverwrite(entry, check, asker).Answer, OverwriteAll);
    ASSERT_EQ(asker.asked.size(), 1u);
    EXPECT_EQ(asker.asked[0].ExistingPath, Q(dir / "Src" / "Main.c"));
    // Without the option the directory is the destination itself, where no Main.c lies. The script
    // is used up by now, so this call must return without asking.
    settings.DirXFlag = 0;
    EXPECT_EQ(
        AskOverwrite(entry, OverwriteCheckDirectory(Q(dir.path()), entry, settings), asker).Answer,
        NoExistingFile);
}

// Seven columns are a minimum width: 0 gets six blanks of padding, 9999999 fills the field, and an
// eleven-digit size pushes the text wider instead of being cut.
TEST(AskOverwrite, SizesKeepEveryDigit) {
    EXPECT_EQ(OverwriteInfoText("94-03-01 10:20:30", 0), "94-03-01 10:20:30       0ﾊﾞｲﾄ");
    EXPECT_EQ(OverwriteInfoText("94-03-01 10:20:30", 9999999), "94-03-01 10:20:30 9999999ﾊﾞｲﾄ");
    EXPECT_EQ(OverwriteInfoText("94-03-01 10:20:30", 12345678901LL),
              "94-03-01 10:20:30 12345678901ﾊﾞｲﾄ");
}

// The limit is 255 bytes in UTF-8, not characters: 86 times "あ" is 258 bytes and refused, while
// 255 times "a" just fits. A leading dash and blanks are accepted.
TEST(AskOverwrite, NewNamesThatCannotBeAFileName) {
    for (const QString& bad :
         {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
          QString(QChar(0)), QString(256, u'a'), QString(86, u'あ')}) {
        EXPECT_FALSE(InvalidNewNameReason(bad).isEmpty()) << bad.toStdString();
    }
    for (const QString& good : {QStringLiteral("b.txt"), QStringLiteral("-x"),
                                QStringLiteral("名前 が長い ファイル.txt"), QString(255, u'a')}) {
        EXPECT_TRUE(InvalidNewNameReason(good).isEmpty()) << good.toStdString();
    }
}
