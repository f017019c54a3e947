/*
 * Turns paths into words of a command line and splits such words back into names. Quoting is left
 * to the LZH library, reached through UTF-8, while splitting is a single scan over the text here.
 */
#include "app/CommandPath.h"

#include "lha/CommandLine.h"

#include <QStringList>

namespace kiri::contents {

QString QuoteCommandPath(const QString& path) {
    const std::string quoted = QuoteCommandPathUtf8(path.toStdString());
    return QString::fromUtf8(quoted.data(), qsizetype(quoted.size()));
}

std::string QuoteCommandPathUtf8(const std::string& path) {
    // The library that reads the command is the one that knows its quoting.
    return lha::quoteForCommand(path);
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
            while (i < n) {
                if (text[i] == u'"') {
                    // Two quotes inside a quoted token stand for one, so "a ""b""" gives a "b"; a
                    // single quote ends the token.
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
            // Outside a quoted token only a blank ends the name, so a quote in the middle stays in
            // it.
            while (i < n && text[i] != u' ') {
                name += text[i++];
            }
        }
        names << name;
    }
    return names;
}

} // namespace kiri::contents
