/*
 * Holds a sectioned key=value file as a list of text lines and answers lookups by scanning that
 * list, so comments and unknown lines survive an edit untouched. Reload fills the list from disk,
 * the write calls change it and set dirty_, and Commit turns it back into text and replaces the
 * file. The helpers at the top split a line into section, key and value; they return views into
 * that line, and a null view means "not such a line". Line numbers from findSection and findKey
 * hold only until lines are inserted or reloaded.
 */
#include "app/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>

namespace kiri::app {

namespace {

// Code page 932 through iconv; undecodable bytes become U+FFFD so that a
// damaged file still reads.
QString DecodeCp932(const QByteArray& bytes) {
    iconv_t converter = iconv_open("UTF-8", "CP932");
    // Without a CP932 converter the bytes are read as Latin-1, which maps every byte to some
    // character and so cannot fail.
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return QString::fromLatin1(bytes);
    }
    QByteArray out;
    out.reserve(bytes.size() * 2 + 16);
    char* in = const_cast<char*>(bytes.constData());
    std::size_t inLeft = static_cast<std::size_t>(bytes.size());
    char buffer[4096];
    // iconv moves `in` and `inLeft` past what it converted. E2BIG just means that `buffer` is
    // full, so the next turn goes on with it emptied; any other error stops at a bad or cut-off
    // byte, which must be stepped over or the loop would not end.
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out.append("\xEF\xBF\xBD"); // skip one undecodable byte
            ++in;
            --inLeft;
        }
    }
    iconv_close(converter);
    return QString::fromUtf8(out);
}

QString Decode(QByteArray bytes) {
    // The mark is cut off so that it cannot stand before the "[" of a first section line.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    // Stateless makes a sequence cut off at the end of the data count as an error instead of being
    // held back for a further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // A single invalid sequence sends the whole file to CP932; plain ASCII passes here.
    if (!utf8.hasError()) {
        return text;
    }
    return DecodeCp932(bytes);
}

bool IsComment(QStringView trimmed) {
    return trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

// The section name of a "[Name]" line, or a null view.
QStringView SectionName(QStringView line) {
    const QStringView trimmed = line.trimmed();
    if (!trimmed.startsWith(u'[')) {
        return {};
    }
    const qsizetype close = trimmed.indexOf(u']');
    if (close < 0) {
        return {};
    }
    // Text after the bracket is ignored: "[ Path ] x" gives "Path". "[]" gives an empty but
    // non-null view, so it still counts as a section line.
    return trimmed.mid(1, close - 1).trimmed();
}

bool IsSectionLine(QStringView line) {
    return !SectionName(line).isNull();
}

// The key of a "key=value" line, or a null view.
QStringView KeyName(QStringView line) {
    const QStringView trimmed = line.trimmed();
    if (trimmed.isEmpty() || IsComment(trimmed)) {
        return {};
    }
    // The first "=" ends the key, so a value may hold more of them: "a=b=c" is key "a", value
    // "b=c".
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) {
        return {};
    }
    return line.left(equals).trimmed();
}

QString ValueOf(QStringView line) {
    // The line must contain "=", which KeyName has checked for the lines passed here.
    QStringView value = line.mid(line.indexOf(u'=') + 1).trimmed();
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) {
        value = value.mid(1, value.size() - 2);
    }
    return value.toString();
}

// A value as written: quoted when reading it back would otherwise lose its
// outer blanks or quotes; line breaks cannot be stored and become blanks.
QString EncodeValue(QString value) {
    // Line breaks go first, since one at the end turns into a blank that then needs quotes: "a\n"
    // becomes "a " and is stored with quotes around it. A value already in quotes gets a second
    // pair, of which ValueOf removes one.
    value.replace(u'\n', u' ').replace(u'\r', u' ');
    const bool needsQuotes =
        (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace())) ||
        (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'));
    return needsQuotes ? u'"' + value + u'"' : value;
}

ProfileWriteResult WriteFailure(const QString& path, const QString& reason) {
    // The two-argument arg() fills both places in one pass, so a "%2" inside the path stays as it
    // is.
    return {false, QStringLiteral("設定ファイル %1 を書き込めません: %2").arg(path, reason)};
}

} // namespace

ProfileFile::ProfileFile(QString path) : path_(std::move(path)) {
    Reload();
}

void ProfileFile::Reload() {
    // Changes not yet committed are dropped here, even when the file then cannot be opened.
    lines_.clear();
    dirty_ = false;
    QFile file(path_);
    // Taken before the open, so an unreadable file counts as existing although it has no lines.
    existed_ = file.exists();
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const QString text = Decode(file.readAll());
    lines_ = text.split(u'\n');
    // A final line break leaves an empty last part: "a\n" splits into "a" and "". Dropping it
    // keeps Text(), which ends each line with a break, from adding a blank line on each save. An
    // empty file ends up with no lines.
    if (!lines_.isEmpty() && lines_.back().isEmpty()) {
        lines_.removeLast();
    }
    // Windows line ends are reduced to "\n", so a commit writes the file with "\n" throughout.
    for (QString& line : lines_) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
    }
}

// The first section of that name wins; a later one with the same name is not searched.
qsizetype ProfileFile::findSection(const QString& section) const {
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const QStringView name = SectionName(lines_[i]);
        if (!name.isNull() && name.compare(section, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

qsizetype ProfileFile::findKey(qsizetype sectionLine, const QString& key) const {
    // Starts below the section line and stops at the next one. Callers rule out -1 first, as it
    // would search the lines above the first section.
    for (qsizetype i = sectionLine + 1; i < lines_.size() && !IsSectionLine(lines_[i]); ++i) {
        const QStringView name = KeyName(lines_[i]);
        if (!name.isNull() && name.compare(key, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QString ProfileFile::GetString(const QString& section, const QString& key,
                               const QString& defaultValue) const {
    const qsizetype sectionLine = findSection(section);
    const qsizetype keyLine = sectionLine < 0 ? -1 : findKey(sectionLine, key);
    return keyLine < 0 ? defaultValue : ValueOf(lines_[keyLine]);
}

bool ProfileFile::HasKey(const QString& section, const QString& key) const {
    const qsizetype sectionLine = findSection(section);
    return sectionLine >= 0 && findKey(sectionLine, key) >= 0;
}

bool ProfileFile::HasSection(const QString& section) const {
    return findSection(section) >= 0;
}

QStringList ProfileFile::Sections() const {
    QStringList names;
    for (const QString& line : lines_) {
        const QStringView name = SectionName(line);
        if (!name.isNull()) {
            // Copied, because the view points into lines_. A section that occurs twice is listed
            // twice.
            names.append(name.toString());
        }
    }
    return names;
}

void ProfileFile::WriteString(const QString& section, const QString& key, const QString& value) {
    const QString keyValue = key + u'=' + EncodeValue(value);
    const qsizetype sectionLine = findSection(section);
    if (sectionLine < 0) {
        // One blank line sets the new section apart, unless the file is empty or already ends with
        // a blank line.
        if (!lines_.isEmpty() && !lines_.back().trimmed().isEmpty()) {
            lines_.append(QString());
        }
        lines_.append(u'[' + section + u']');
        lines_.append(keyValue);
        dirty_ = true;
        return;
    }
    const qsizetype keyLine = findKey(sectionLine, key);
    if (keyLine >= 0) {
        // Keep the key as the file spells it.
        const QString& old = lines_[keyLine];
        const QString replaced = old.left(old.indexOf(u'=')).trimmed() + u'=' + EncodeValue(value);
        // The whole line is compared, so "Key = 5" written with 5 becomes "Key=5" and counts as a
        // change, while "Key=5" does not.
        if (replaced != old) {
            lines_[keyLine] = replaced;
            dirty_ = true;
        }
        return;
    }
    // After the section's last non-blank line, so blank lines before the
    // next section stay where they are.
    qsizetype insertAt = sectionLine + 1;
    // With the section line at 3, keys at 4 and 5, a blank at 6 and the next section at 7,
    // insertAt ends as 6. A section without content gets the key right below its name.
    for (qsizetype i = sectionLine + 1; i < lines_.size() && !IsSectionLine(lines_[i]); ++i) {
        if (!lines_[i].trimmed().isEmpty()) {
            insertAt = i + 1;
        }
    }
    lines_.insert(insertAt, keyValue);
    dirty_ = true;
}

QString ProfileFile::Text() const {
    QString text;
    for (const QString& line : lines_) {
        text += line;
        text += u'\n';
    }
    return text;
}

ProfileWriteResult ProfileFile::Commit() {
    // Nothing to write is a success, and a missing file is not created for it.
    if (!dirty_) {
        return {};
    }
    const QFileInfo info(path_);
    QDir directory = info.absoluteDir();
    if (!directory.exists()) {
        if (!QDir().mkpath(directory.absolutePath())) {
            return WriteFailure(path_, QStringLiteral("ディレクトリを作成できません"));
        }
        // Reached just for a directory made here; one that existed keeps its mode.
        QFile::setPermissions(directory.absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) {
        return WriteFailure(path_, file.errorString());
    }
    const QByteArray bytes = Text().toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        // Read before cancelWriting() so that the message tells of the write that failed. dirty_
        // stays set, so a later Commit tries again.
        const QString reason = file.errorString();
        file.cancelWriting();
        return WriteFailure(path_, reason);
    }
    dirty_ = false;
    existed_ = true;
    return {};
}

ProfileWriteResult ProfileFile::RemoveKeepingBackup() {
    // Memory is emptied first and stays empty even when the rename below fails.
    lines_.clear();
    dirty_ = false;
    if (!QFile::exists(path_)) {
        existed_ = false;
        return {};
    }
    const QByteArray from = QFile::encodeName(path_);
    const QByteArray to = QFile::encodeName(path_ + QStringLiteral(".old"));
    // rename() replaces an earlier ".old" file, where QFile::rename would refuse to.
    if (std::rename(from.constData(), to.constData()) != 0) {
        return WriteFailure(path_, QString::fromLocal8Bit(std::strerror(errno)));
    }
    existed_ = false;
    return {};
}

QString ReadProfileString(const QString& path, const QString& section, const QString& key,
                          const QString& defaultValue) {
    return ProfileFile(path).GetString(section, key, defaultValue);
}

ProfileWriteResult WriteProfileString(const QString& path, const QString& section,
                                      const QString& key, const QString& value) {
    ProfileFile file(path);
    file.WriteString(section, key, value);
    return file.Commit();
}

QString DefaultProfilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is treated as if it were not set.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/kiri/KIRI.INI");
}

} // namespace kiri::app
