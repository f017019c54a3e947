/*
 * Converts between an Exec value and its list of words. Split removes the string escapes first and
 * the quoting second; writing goes the other way, with Quote for each argument and then
 * EscapeValue for the joined text. For example, a$b is quoted as "a\$b" and escaped as "a\\$b".
 */
#include "app/DesktopExec.h"

#include "app/KeyFile.h"

namespace kiri::app {

namespace {

// Characters that force quoting: the reserved ones and control characters.
// Others, Japanese ones too, stand as they are.
bool IsReserved(QChar c) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// A word's %% pairs become %; any other lone % code inside a word is dropped.
QString Percent(const QString& word) {
    QString text;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (word[i] != u'%') {
            text += word[i];
        } else if (i + 1 < word.size()) {
            // Steps over the character after the % in either case, so 50%% gives 50% and --file=%f
            // gives --file=.
            if (word[++i] == u'%') {
                text += u'%';
            }
        }
    }
    return text;
}

} // namespace

bool DesktopExec::IsFieldCode(const QString& word) {
    static const QString codes = QStringLiteral("fFuUdDnNickvm");
    // %% is not in the list, so as a word of its own it survives and becomes % in Percent.
    return word.size() == 2 && word[0] == u'%' && codes.contains(word[1]);
}

std::optional<QStringList> DesktopExec::Split(const QString& value) {
    const QString text = KeyFile::Unescape(value);
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    bool wasQuoted = false;
    const auto finish = [&] {
        // Without a word begun nothing is added, so runs of blanks leave no empty words. A quoted
        // word is kept even when empty, so "" remains an argument.
        if (inWord && (wasQuoted || !IsFieldCode(word))) {
            words << Percent(word);
        }
        word.clear();
        inWord = wasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < text.size() &&
                       QStringLiteral("\"`$\\").contains(text[i + 1])) {
                word += text[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == u' ' || c == u'\t') {
            finish();
        } else if (c == u'"') {
            // Quotes may open inside a word: a"b c"d is the single word ab cd.
            quoted = wasQuoted = inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) {
        return std::nullopt;
    }
    finish();
    // An Exec with nothing but field codes, or one beginning with "", has no program to start.
    if (words.isEmpty() || words.first().isEmpty()) {
        return std::nullopt;
    }
    return words;
}

QString DesktopExec::Quote(const QString& argument) {
    QString doubled = argument;
    doubled.replace(u'%', QStringLiteral("%%"));
    // The % is not reserved, so 50% becomes 50%% without quotes, while 50% off becomes "50%% off".
    // An empty argument needs quotes to remain a word.
    if (!argument.isEmpty() && std::none_of(argument.begin(), argument.end(), IsReserved)) {
        return doubled;
    }
    QString word = QStringLiteral("\"");
    for (const QChar c : doubled) {
        if (QStringLiteral("\"`$\\").contains(c)) {
            word += u'\\';
        }
        word += c;
    }
    return word + u'"';
}

QString DesktopExec::EscapeValue(const QString& text) {
    QString value;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            value += QStringLiteral("\\\\");
            break;
        case u'\n':
            value += QStringLiteral("\\n");
            break;
        case u'\t':
            value += QStringLiteral("\\t");
            break;
        case u'\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
            break;
        }
    }
    // Blanks right after the = are not part of a key's value, so the first one is written as \s;
    // that also protects those behind it.
    if (value.startsWith(u' ')) {
        value.replace(0, 1, QStringLiteral("\\s"));
    }
    return value;
}

} // namespace kiri::app
