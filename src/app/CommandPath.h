#pragma once

#include <QString>
#include <string>

namespace kiri::contents {

// A path or member name as it goes into a command line, quoted as the LZH
// library's command reader needs it (both libraries read commands alike):
// in double quotes when it holds a blank or a quote, begins with "-" or is
// empty (a quote inside doubled), otherwise as it is, so commands for plain
// paths read as they always did. The one place that quotes for a command.
QString QuoteCommandPath(const QString& path);
// The same for a path in UTF-8, for a command built as UTF-8.
std::string QuoteCommandPathUtf8(const std::string& path);

// The archive argument of a command: the quoted path followed by one blank,
// so that commands are joined by plain concatenation.
QString CommandArgument(const QString& path);

// Splits a text of command-style tokens back into names: runs of blanks
// separate them, a token in double quotes may hold blanks and "" for a quote.
QStringList SplitCommandPaths(const QString& text);

} // namespace kiri::contents
