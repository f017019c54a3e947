/*
 * Measures characters and text in display cells, and builds an archive member's one-line text with
 * the positions of its fields. JoinLine appends the fields in a fixed order and notes offsets as
 * the line grows; the entry keeps the line and those offsets, and its accessors later cut views
 * out of it. Offsets count UTF-16 units, not display cells, so a full-width name moves the later
 * fields to smaller indexes though the columns still line up on screen.
 */
#include "contents/ArchiveEntry.h"

namespace kiri::contents {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Characters a Japanese monospace font draws two cells wide: the East Asian
// wide and full-width blocks, and the symbols, Greek and Cyrillic letters
// that code page 932 holds as double-byte characters.
constexpr Range kWideRanges[] = {
    {0x0391, 0x03C9},   {0x0401, 0x0451},   {0x1100, 0x115F},   {0x2010, 0x2312},
    {0x2460, 0x24FF},   {0x2500, 0x257F},   {0x25A0, 0x25FF},   {0x2600, 0x266F},
    {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

} // namespace

int CellWidth(char32_t character) {
    if (character < 0x0300) {
        return 1; // Latin: no wide and no combining characters below U+0300
    }
    // The ranges are sorted by first character and include both ends. The early break relies on
    // that order, so a new range has to go in its sorted place.
    for (const Range& range : kWideRanges) {
        if (character < range.first) {
            break;
        }
        if (character <= range.last) {
            return 2;
        }
    }
    switch (QChar::category(character)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return 0;
    default:
        return 1;
    }
}

int DisplayWidth(QStringView text) {
    int cells = 0;
    for (qsizetype i = 0; i < text.size();) {
        cells += CellWidth(NextCodePoint(text, i));
    }
    return cells;
}

namespace {

QString JoinLine(const EntryFields& fields, EntryColumns& columns) {
    QString line;
    line.reserve(1 + fields.name.size() + 1 + fields.sizeText.size() + 1 + fields.ratio.size() + 2 +
                 8 + 2 + 8 + 2 + fields.directory.size());
    line += fields.inDirectory ? u'+' : u' ';
    line += fields.name;
    line += u' ';
    // With a 12-character name the size starts at 1 + 12 + 1 = 14. A 7-character size and a
    // 6-character ratio then put the date at 14 + 7 + 1 + 6 + 2 = 30, or at 24 when the ratio is
    // empty.
    columns.sizeStart = static_cast<qint32>(line.size());
    line += fields.sizeText;
    line += u' ';
    line += fields.ratio;
    line += u"  ";
    columns.dateStart = static_cast<qint32>(line.size());
    // Date and time must be exactly 8 characters each: Time() and Directory() are found at fixed
    // distances of 10 and 20 from the date's start.
    line += fields.date;
    line += u"  ";
    line += fields.time;
    line += u"  ";
    line += fields.directory;
    columns.sizeLength = static_cast<qint32>(fields.sizeText.size());
    columns.nameLength = static_cast<qint16>(fields.name.size());
    columns.baseLength = static_cast<qint16>(fields.baseLength);
    columns.extensionStart = static_cast<qint16>(fields.extensionStart);
    columns.ratioLength = static_cast<qint16>(fields.ratio.size());
    return line;
}

} // namespace

ArchiveEntry::ArchiveEntry(const EntryFields& fields) {
    EntryColumns columns;
    QString line = JoinLine(fields, columns);
    *this = ArchiveEntry(std::move(line), fields.path, fields.size, columns);
}

ArchiveEntry::ArchiveEntry(QString line, QString path, qint64 size, const EntryColumns& columns)
    : line_(std::move(line)), path_(std::move(path)), size_(size), sizeStart_(columns.sizeStart),
      sizeLength_(columns.sizeLength), dateStart_(columns.dateStart),
      nameLength_(columns.nameLength), baseLength_(columns.baseLength),
      extensionStart_(columns.extensionStart), ratioLength_(columns.ratioLength) {
}

QString EntryDateTime(const ArchiveEntry& entry) {
    return entry.Date().toString() + u' ' + entry.Time().toString();
}

QString EntryFileName(const ArchiveEntry& entry) {
    const QString& path = entry.Path();
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and returns the whole path.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace kiri::contents
