/*
 * Writes paths as command arguments and splits such text back into paths. Both directions share
 * one rule: a quoted name may hold blanks, and a quote inside it is doubled, so a"b becomes "a""b"
 * and comes back as a"b.
 */
#include "contents/CommandPath.h"

#include <QStringList>

namespace kiri::contents {

QString QuoteCommandPath(const QString& path) {
    // A leading dash is quoted too, to set the name apart from an option.
    const bool needsQuotes = path.contains(u' ') || path.contains(u'"') || path.startsWith(u'-');
    if (!needsQuotes) {
        return path;
    }
    QString quoted = path;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString CommandArgument(const QString& path) {
    return QuoteCommandPath(path) + u' ';
}

QStringList SplitCommandPaths(const QString& text) {
    QStringList names;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text[i] == u' ') {
            ++i;
        }
        if (i >= n) {
            break;
        }
        QString name;
        if (text[i] == u'"') {
            ++i;
            // A missing closing quote lets the name run to the end of the text.
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        name += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += text[i++];
            }
        } else {
            while (i < n && text[i] != u' ') {
                name += text[i++];
            }
        }
        names << name;
    }
    return names;
}

} // namespace kiri::contents
