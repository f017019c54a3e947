#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace kiri::contents {

// The fields of one entry line before they are joined.
struct EntryFields {
    QString path;    // the member's true path as listed, "/" separators
    qint64 size = 0; // uncompressed size
    bool inDirectory = false;
    QString name;                 // the 12-cell 8.3 display name, blanks included
    qsizetype baseLength = 0;     // characters of `name` in its first 8 cells
    qsizetype extensionStart = 0; // index in `name` of the cells after the dot (9..11)
    QString sizeText;             // size right-aligned in 7 characters, wider when needed
    QString ratio;                // 6 characters for LZH, empty for ZIP
    QString date;                 // 8 characters as listed ("24-05-01")
    QString time;                 // 8 characters ("12:34:56"; ZIP "12:34" + ":00")
    QString directory;            // upper-case directory prefix with its trailing "/"
};

// Where the fields of an already joined entry line begin, in characters.
struct EntryColumns {
    qint32 sizeStart = 0;
    qint32 sizeLength = 0;
    qint32 dateStart = 0;
    qint16 nameLength = 0;
    qint16 baseLength = 0;
    qint16 extensionStart = 0;
    qint16 ratioLength = 0;
};

// One archive member as one fixed-column text line, plus what the columns
// cannot hold: the member's true path as listed and its 64-bit size.
//
//   LZH: "+MAKE    .C      1234  45.2%  24-05-01  12:34:56  SRC/UTIL/"
//   ZIP: "+MAKE    .C      1234   24-05-01  12:34:00  SRC/UTIL/"
//         0         1         2         3         4         5
//         0123456789012345678901234567890123456789012345678901234567
//
//   mark 0, Name 1-12, Size 14-20, Ratio 22-27 (LZH only), Date 30-37 (ZIP
//   24-31), Time 40-47 (ZIP 34-41), Directory from 50 (ZIP 44).
//
// Columns count display cells: a full-width character takes two, so the
// Name column is always 12 cells. A size wider than 7 digits pushes the later
// columns right; code therefore reads the fields through the accessors,
// which know where each field really starts in the line.
class ArchiveEntry {
public:
    ArchiveEntry() = default;
    explicit ArchiveEntry(const EntryFields& fields);
    // An entry over a line joined elsewhere (the listing parser builds lines
    // in place); `columns` says where its fields are.
    ArchiveEntry(QString line, QString path, qint64 size, const EntryColumns& columns);

    // The whole entry line as the contents list shows it:
    // mark + name + " " + size + " " + ratio + "  " + date + "  " + time + "  " + directory.
    const QString& Line() const { return line_; }
    // The member's path inside the archive as listed, in its original case.
    // Commands name the member by it.
    const QString& Path() const { return path_; }
    // Uncompressed size in bytes.
    qint64 Size() const { return size_; }

    bool InDirectory() const { return !line_.isEmpty() && line_[0] == u'+'; }
    QStringView Name() const { return field(1, nameLength_); }
    // The base-name part of Name (its first 8 cells) and the extension part
    // (the cells after the dot); the extension and base-name sort keys.
    QStringView BaseName() const { return field(1, baseLength_); }
    QStringView Extension() const {
        return field(1 + extensionStart_, nameLength_ - extensionStart_);
    }
    QStringView SizeText() const { return field(sizeStart_, sizeLength_); }
    QStringView Ratio() const { return field(sizeStart_ + sizeLength_ + 1, ratioLength_); }
    QStringView Date() const { return field(dateStart_, 8); }
    QStringView Time() const { return field(dateStart_ + 10, 8); }
    // The upper-case directory prefix with its trailing "/"; empty at top level.
    QStringView Directory() const { return QStringView(line_).mid(dateStart_ + 20); }

    // Index in Line() where Date begins; the date sort key starts one before.
    qsizetype DateColumn() const { return dateStart_; }
    // Index in Line() where Directory begins.
    qsizetype DirectoryColumn() const { return dateStart_ + 20; }

    bool operator==(const ArchiveEntry&) const = default;

private:
    QStringView field(qsizetype start, qsizetype length) const {
        return QStringView(line_).mid(start, length);
    }

    QString line_;
    QString path_;
    qint64 size_ = 0;
    qint32 sizeStart_ = 0;
    qint32 sizeLength_ = 0;
    qint32 dateStart_ = 0;
    qint16 nameLength_ = 0;
    qint16 baseLength_ = 0;
    qint16 extensionStart_ = 0;
    qint16 ratioLength_ = 0;
};

// "Date Time" of an entry (8 + 1 + 8 characters), the text the extract and
// view operations compare with a file's time stamp.
QString EntryDateTime(const ArchiveEntry& entry);

// The member's file name: the last component of its true path ("make.c").
QString EntryFileName(const ArchiveEntry& entry);

// Display cells of one character: 2 for East Asian wide and full-width
// characters, 0 for combining marks and other zero-width characters, else 1.
int CellWidth(char32_t character);
// Display cells of a text.
int DisplayWidth(QStringView text);

// The code point at `index`, moving `index` past it (a lone surrogate is
// taken as it is).
inline char32_t NextCodePoint(QStringView text, qsizetype& index) {
    const char16_t unit = text[index++].unicode();
    if (QChar::isHighSurrogate(unit) && index < text.size() &&
        QChar::isLowSurrogate(text[index].unicode())) {
        return QChar::surrogateToUcs4(unit, text[index++].unicode());
    }
    return unit;
}

} // namespace kiri::contents
