// The listing parser turns the list command's text into entry lines.
//
// LZH ("l -x " + archive), lines ending in a line feed:
//
//   Listing of archive : <archive argument with its blank>\n   22 + L bytes
//   <heading line>\n<separator line>\n                         155 bytes
//   src/util/make.c\n                                          per member: the path,
//                  1234       567  45.9% 24-03-01 12:34:56 ... then the information line
//   0         1         2         3         4         5
//   012345678901234567890123456789012345678901234567890123456789
//   ------...\n
//        3 files ...\n                                           the totals line
//
// The members begin at byte 177 + L. The count is the number that ends two
// characters before the first "files " after the first line (the heading
// line carries it, so a member path holding "files " cannot be taken for it).
// Size ends at column 23 and grows to the left; ratio 35-40, date 42-49,
// time 51-58.
//
// ZIP ("-lv " + archive): two heading lines, then one line per member: size
// ending at column 6, date at 9-16, time (HH:MM) at 19-23, the path after the
// first "^"; then a line of dashes and the totals line, whose characters
// 22-29 hold the count. A size wider than 7 digits pushes the later columns
// of its line right by the excess.
//
// Every read is bounded by the text; anything that does not fit the layout
// makes the whole listing a failure.

#include "contents/ListingParser.h"

#include "contents/DirectoryList.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <optional>
#include <thread>

namespace kiri::contents {

using app::ArchiveKind;

namespace {

constexpr std::size_t kLzhHeaderSize = 177;
constexpr std::string_view kLzhFirstLinePrefix = "Listing of archive : ";
// A member path may be as long as an archive header can hold (64 KiB); a
// longer line means the text is not a listing.
constexpr std::size_t kMaxLineLength = 65536 + 512;

// LZH information line columns.
constexpr std::size_t kLzhSizeEnd = 23;
constexpr std::size_t kLzhRatio = 35;
constexpr std::size_t kLzhDate = 42;
constexpr std::size_t kLzhTime = 51;
// ZIP member line columns (before any push to the right).
constexpr std::size_t kZipSizeEnd = 6;
constexpr std::size_t kZipDate = 9;
constexpr std::size_t kZipTime = 19;
// ZIP totals line: the count ends at column 29.
constexpr std::size_t kZipCountEnd = 29;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads lines one after the other from a position; never past the text.
class LineReader {
public:
    LineReader(std::string_view text, std::size_t position) : text_(text), position_(position) {}

    std::size_t position() const { return position_; }

    // The next line without its line feed; nothing at the end of the text or
    // for an overlong line.
    std::optional<std::string_view> Next() {
        if (position_ >= text_.size()) {
            return std::nullopt;
        }
        std::size_t end = text_.find('\n', position_);
        const std::size_t next = end == std::string_view::npos ? text_.size() : end + 1;
        if (end == std::string_view::npos) {
            end = text_.size();
        }
        if (end - position_ > kMaxLineLength) {
            return std::nullopt;
        }
        const std::string_view line = text_.substr(position_, end - position_);
        position_ = next;
        return line;
    }

private:
    std::string_view text_;
    std::size_t position_;
};

// The decimal number whose last digit is at `end`, growing to the left.
// Returns the number and the index of its first digit.
std::optional<std::pair<std::uint64_t, std::size_t>> NumberEndingAt(std::string_view text,
                                                                    std::size_t end) {
    if (end >= text.size() || !IsDigit(text[end])) {
        return std::nullopt;
    }
    std::size_t first = end;
    while (first > 0 && IsDigit(text[first - 1])) {
        --first;
    }
    if (end - first + 1 > 19) {
        return std::nullopt; // beyond 64 bits
    }
    std::uint64_t value = 0;
    for (std::size_t i = first; i <= end; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    return std::pair{value, first};
}

// "DD?DD?DD" with the given separator at 2 and 5.
bool HasShape(std::string_view text, std::size_t at, std::size_t length, char separator) {
    if (at + length > text.size()) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[at + i];
        const bool wantSeparator = i % 3 == 2;
        if (wantSeparator ? c != separator : !IsDigit(c)) {
            return false;
        }
    }
    return true;
}

QLatin1StringView Latin(std::string_view text) {
    return QLatin1StringView(text.data(), static_cast<qsizetype>(text.size()));
}

// Upper case as the name columns show it: ASCII and Latin-1 letters; other
// scripts stay as they are. Control characters become "_" so they cannot
// break the columns.
char16_t DisplayUpper(char16_t u) {
    if ((u >= u'a' && u <= u'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) {
        return static_cast<char16_t>(u - 0x20);
    }
    if (u < 0x20 || u == 0x7F) {
        return u'_';
    }
    return u;
}

QString DisplayUpper(QStringView text) {
    QString result(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        result[i] = QChar(DisplayUpper(text[i].unicode()));
    }
    return result;
}

// How much of `text` fits into `cells` display cells: the end index and the
// cells it takes. A character that would straddle the end is left out.
struct Cut {
    qsizetype end = 0;
    int cells = 0;
};

Cut CutAtCells(QStringView text, int cells) {
    Cut cut;
    while (cut.end < text.size()) {
        qsizetype next = cut.end;
        const int width = CellWidth(NextCodePoint(text, next));
        if (cut.cells + width > cells) {
            break;
        }
        cut.cells += width;
        cut.end = next;
    }
    return cut;
}

// Appends `text` upper-cased, cut and padded with blanks to exactly `cells`.
void AppendFitted(QString& line, QStringView text, int cells) {
    const Cut cut = CutAtCells(text, cells);
    const qsizetype at = line.size();
    line.resize(at + cut.end);
    QChar* out = line.data() + at;
    for (qsizetype i = 0; i < cut.end; ++i) {
        out[i] = QChar(DisplayUpper(text[i].unicode()));
    }
    line.resize(line.size() + (cells - cut.cells), u' ');
}

struct NameColumns {
    qsizetype length = 0;
    qsizetype baseLength = 0;
    qsizetype extensionStart = 0;
};

// Appends the 8.3 display of a file name: its first 12 cells; when they hold
// a dot, the part before it in 8 cells, then the dot and what follows in 4.
NameColumns AppendName(QString& line, QStringView shown) {
    const qsizetype start = line.size();
    const qsizetype dot = shown.indexOf(u'.');
    if (dot >= 0) {
        AppendFitted(line, shown.left(dot), 8);
        const qsizetype baseLength = line.size() - start;
        AppendFitted(line, shown.mid(dot), 4);
        return {line.size() - start, baseLength, baseLength + 1};
    }
    AppendFitted(line, shown, 12);
    const QStringView name = QStringView(line).mid(start);
    NameColumns columns{name.size(), name.size(), name.size()};
    // Without a dot, the base name is what lies in the first 8 cells and the
    // extension what begins at cell 9 or later.
    int cells = 0;
    bool baseDone = false;
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype before = i;
        const int width = CellWidth(NextCodePoint(name, i));
        if (!baseDone && cells + width > 8) {
            columns.baseLength = before;
            baseDone = true;
        }
        if (cells >= 9) {
            columns.extensionStart = before;
            break;
        }
        cells += width;
    }
    return columns;
}

void AppendRightAligned(QString& line, std::uint64_t value, qsizetype width) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const qsizetype length = end - digits;
    if (length < width) {
        line.resize(line.size() + (width - length), u' ');
    }
    line += QLatin1StringView(digits, length);
}

// Collects entries and directories as the members come.
class ListingBuilder {
public:
    explicit ListingBuilder(std::size_t expected) { listing_.entries.reserve(expected); }

    // `ratio` is empty for ZIP; `time` is 8 characters, or 5 that get ":00".
    void AddMember(std::string_view pathBytes, std::uint64_t size, std::string_view ratio,
                   std::string_view date, std::string_view time) {
        QString path =
            QString::fromUtf8(pathBytes.data(), static_cast<qsizetype>(pathBytes.size()));
        const qsizetype slash = path.lastIndexOf(u'/');
        const QStringView directory = QStringView(path).left(slash + 1);
        // Members of one directory usually come together: the previous
        // member's directory text is shared rather than made again.
        if (!haveDirectory_ || directory != lastRawDirectory_) {
            lastRawDirectory_ = directory.toString();
            lastDirectory_ = DisplayUpper(directory);
            lastDirectoryWidth_ = DisplayWidth(lastDirectory_);
            haveDirectory_ = true;
            directories_.Add(lastDirectory_);
        }
        const QStringView fileName = QStringView(path).mid(slash + 1);
        const QStringView shown = fileName.left(CutAtCells(fileName, 12).end);
        const bool blankName =
            std::all_of(shown.begin(), shown.end(), [](QChar c) { return c == u' '; });
        if (size == 0 || blankName) {
            return; // zero-size and directory members show no line
        }

        // Room for the line as it usually comes out: a name of 12 units
        // (more only with zero-width characters), and so on.
        const qsizetype sizeDigits = size < 10'000'000 ? 7 : 20;
        QString line;
        line.reserve(1 + 12 + 1 + sizeDigits + 1 + static_cast<qsizetype>(ratio.size()) + 2 + 8 +
                     2 + 8 + 2 + lastDirectory_.size());
        line += lastDirectory_.isEmpty() ? u' ' : u'+';
        const NameColumns name = AppendName(line, shown);
        line += u' ';
        EntryColumns columns;
        columns.sizeStart = static_cast<qint32>(line.size());
        AppendRightAligned(line, size, 7);
        columns.sizeLength = static_cast<qint32>(line.size() - columns.sizeStart);
        line += u' ';
        line += Latin(ratio);
        line += QLatin1StringView("  ");
        columns.dateStart = static_cast<qint32>(line.size());
        line += Latin(date);
        line += QLatin1StringView("  ");
        line += Latin(time);
        if (time.size() == 5) {
            line += QLatin1StringView(":00");
        }
        line += QLatin1StringView("  ");
        line += lastDirectory_;
        columns.nameLength = static_cast<qint16>(name.length);
        columns.baseLength = static_cast<qint16>(name.baseLength);
        columns.extensionStart = static_cast<qint16>(name.extensionStart);
        columns.ratioLength = static_cast<qint16>(ratio.size());

        // The name is 12 cells and the other columns are ASCII.
        const int width = static_cast<int>(line.size() - lastDirectory_.size() - name.length + 12) +
                          lastDirectoryWidth_;
        if (width > longestWidth_) {
            longestWidth_ = width;
            listing_.longestLine = line;
        }
        listing_.entries.emplace_back(std::move(line), std::move(path),
                                      static_cast<qint64>(std::min<std::uint64_t>(size, INT64_MAX)),
                                      columns);
    }

    void Reserve(std::size_t members) { listing_.entries.reserve(members); }
    std::size_t Size() const { return listing_.entries.size(); }

    // Takes in the members a builder of the members that follow collected.
    void Append(ListingBuilder&& later) {
        if (later.longestWidth_ > longestWidth_) {
            longestWidth_ = later.longestWidth_;
            listing_.longestLine = std::move(later.listing_.longestLine);
        }
        std::move(later.listing_.entries.begin(), later.listing_.entries.end(),
                  std::back_inserter(listing_.entries));
        const QStringList& items = later.directories_.Items();
        if (later.directories_.HasTopLevel()) {
            directories_.Add({});
        }
        for (qsizetype i = later.directories_.HasTopLevel() ? 1 : 0; i < items.size(); ++i) {
            directories_.Add(items[i]);
        }
    }

    ListingResult Finish() {
        listing_.directories = directories_.Items();
        listing_.hasTopLevel = directories_.HasTopLevel();
        listing_.EntryCount = static_cast<qsizetype>(listing_.entries.size());
        return {true, {}, std::move(listing_)};
    }

private:
    Listing listing_;
    DirectoryList directories_;
    int longestWidth_ = -1;
    QString lastRawDirectory_;
    QString lastDirectory_;
    int lastDirectoryWidth_ = 0;
    bool haveDirectory_ = false;
};

ListingResult Failure(ArchiveKind kind) {
    return {false, ListingFailureMessage(kind), {}};
}

// Room for the members a text of this size can hold, so that a wild count
// never reserves much.
std::size_t ExpectedMembers(std::uint64_t count, std::size_t textSize, std::size_t perMember) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(count, textSize / perMember + 1));
}

// How many parts to parse `members` in: one for a small listing, where a
// thread costs more than it saves.
std::size_t PartsFor(std::size_t members) {
    constexpr std::size_t membersPerPart = 8192;
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(members / membersPerPart, 1, std::min<std::size_t>(cores, 4));
}

ListingResult ParseLzh(std::string_view output, std::string_view archiveArgument) {
    const std::size_t argumentEnd = kLzhFirstLinePrefix.size() + archiveArgument.size();
    const std::size_t start = kLzhHeaderSize + archiveArgument.size();
    if (start > output.size() || output[argumentEnd] != '\n' || output[start - 1] != '\n') {
        return Failure(ArchiveKind::Lzh);
    }
    const std::size_t marker = output.find("files ", argumentEnd + 1);
    if (marker == std::string_view::npos || marker < argumentEnd + 3 || output[marker - 1] != ' ') {
        return Failure(ArchiveKind::Lzh);
    }
    const auto count = NumberEndingAt(output, marker - 2);
    if (!count || count->second <= argumentEnd) {
        return Failure(ArchiveKind::Lzh);
    }

    // The lines of every member first, then the members in parts, each part
    // on a thread of its own for a large archive, joined in order.
    struct MemberLines {
        std::string_view path;
        std::string_view information;
    };
    std::vector<MemberLines> members;
    members.reserve(ExpectedMembers(count->first, output.size() - start, 60));
    LineReader reader(output, start);
    for (std::uint64_t i = 0; i < count->first; ++i) {
        const auto path = reader.Next();
        const auto information = path ? reader.Next() : std::nullopt;
        if (!information) {
            return Failure(ArchiveKind::Lzh);
        }
        members.push_back({*path, *information});
    }
    const auto parse = [&](std::size_t from, std::size_t to, ListingBuilder& builder) {
        for (std::size_t i = from; i < to; ++i) {
            const std::string_view information = members[i].information;
            if (information.size() < kLzhTime + 8 || !HasShape(information, kLzhDate, 8, '-') ||
                !HasShape(information, kLzhTime, 8, ':')) {
                return false;
            }
            const auto size = NumberEndingAt(information, kLzhSizeEnd);
            if (!size || (size->second > 0 && information[size->second - 1] != ' ')) {
                return false;
            }
            builder.AddMember(members[i].path, size->first, information.substr(kLzhRatio, 6),
                              information.substr(kLzhDate, 8), information.substr(kLzhTime, 8));
        }
        return true;
    };
    const std::size_t parts = PartsFor(members.size());
    const std::size_t perPart = (members.size() + parts - 1) / std::max<std::size_t>(parts, 1);
    std::vector<ListingBuilder> builders;
    builders.reserve(parts);
    for (std::size_t part = 0; part < parts; ++part) {
        builders.emplace_back(std::min(perPart, members.size() - part * perPart));
    }
    std::vector<char> parsed(parts, 0);
    {
        std::vector<std::jthread> threads;
        for (std::size_t part = 1; part < parts; ++part) {
            threads.emplace_back([&, part] {
                parsed[part] = parse(part * perPart, std::min(members.size(), (part + 1) * perPart),
                                     builders[part]);
            });
        }
        parsed[0] = parse(0, std::min(members.size(), perPart), builders[0]);
    }
    if (std::find(parsed.begin(), parsed.end(), 0) != parsed.end()) {
        return Failure(ArchiveKind::Lzh);
    }
    // Each part's room goes as soon as it is taken in: the peak stays near
    // one pass's.
    std::size_t total = 0;
    for (const ListingBuilder& builder : builders) {
        total += builder.Size();
    }
    members = {};
    builders[0].Reserve(total);
    for (std::size_t part = 1; part < parts; ++part) {
        builders[0].Append(std::move(builders[part]));
        builders[part] = ListingBuilder(0);
    }
    return builders[0].Finish();
}

ListingResult ParseZip(std::string_view output) {
    LineReader reader(output, 0);
    if (!reader.Next() || !reader.Next()) {
        return Failure(ArchiveKind::Zip);
    }
    const std::size_t membersStart = reader.position();

    // The totals line follows the line that holds the last "-".
    const std::size_t lastDash = output.rfind('-');
    if (lastDash == std::string_view::npos || lastDash < membersStart) {
        return Failure(ArchiveKind::Zip);
    }
    const std::size_t dashLineStart = output.rfind('\n', lastDash) + 1;
    const std::size_t dashLineEnd = output.find('\n', lastDash);
    if (dashLineEnd == std::string_view::npos) {
        return Failure(ArchiveKind::Zip);
    }
    LineReader totalsReader(output, dashLineEnd + 1);
    const auto totals = totalsReader.Next();
    const auto count = totals ? NumberEndingAt(*totals, kZipCountEnd) : std::nullopt;
    if (!count) {
        return Failure(ArchiveKind::Zip);
    }

    ListingBuilder builder(ExpectedMembers(count->first, dashLineStart - membersStart, 30));
    for (std::uint64_t i = 0; i < count->first; ++i) {
        if (reader.position() >= dashLineStart) {
            return Failure(ArchiveKind::Zip);
        }
        const auto line = reader.Next();
        if (!line) {
            return Failure(ArchiveKind::Zip);
        }
        // The size ends at column 6, or further right when it is wider.
        const std::size_t digits = line->find_first_not_of(' ');
        if (digits == std::string_view::npos || !IsDigit((*line)[digits])) {
            return Failure(ArchiveKind::Zip);
        }
        std::size_t sizeEnd = digits;
        while (sizeEnd + 1 < line->size() && IsDigit((*line)[sizeEnd + 1])) {
            ++sizeEnd;
        }
        if (sizeEnd < kZipSizeEnd) {
            return Failure(ArchiveKind::Zip);
        }
        const std::size_t push = sizeEnd - kZipSizeEnd;
        const auto size = NumberEndingAt(*line, sizeEnd);
        if (!size || !HasShape(*line, kZipDate + push, 8, '-') ||
            !HasShape(*line, kZipTime + push, 5, ':')) {
            return Failure(ArchiveKind::Zip);
        }
        const std::size_t caret = line->find('^');
        const std::string_view path =
            caret == std::string_view::npos ? *line : line->substr(caret + 1);
        builder.AddMember(path, size->first, {}, line->substr(kZipDate + push, 8),
                          line->substr(kZipTime + push, 5));
    }
    return builder.Finish();
}

} // namespace

ListingResult ParseListing(std::string_view output, ArchiveKind kind,
                           std::string_view archiveArgument) {
    return kind == ArchiveKind::Zip ? ParseZip(output) : ParseLzh(output, archiveArgument);
}

ListingResult ParseListing(std::string_view output, ArchiveKind kind,
                           const QString& archiveArgument) {
    const QByteArray argument = archiveArgument.toUtf8();
    return ParseListing(
        output, kind,
        std::string_view(argument.constData(), static_cast<std::size_t>(argument.size())));
}

ListingResult ParseListing(const app::ArchiverRun& run, ArchiveKind kind,
                           const QString& archiveArgument) {
    if (run.result != 0) {
        return Failure(kind);
    }
    return ParseListing(run.output, kind, archiveArgument);
}

QString ListingFailureMessage(ArchiveKind kind) {
    return kind == ArchiveKind::Zip ? QStringLiteral("ZIPのファイルではありません")
                                    : QStringLiteral("LHAのファイルではありません");
}

QString ListingFailureTitle() {
    return QStringLiteral("ファイルを開く");
}

} // namespace kiri::contents
