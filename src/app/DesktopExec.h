#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace kiri::app {

// The Exec key of a desktop entry: its quoting rules both ways. A word in
// double quotes may hold blanks and reserved characters, and inside it a
// backslash escapes ", `, $ and \; a literal % is written %%. On top of
// that, the key's value is a string whose backslashes are escaped again.
class DesktopExec {
public:
    // The words of an Exec value as read from the file (string escapes
    // still in), field codes such as %f left out and %% turned into %.
    // Nothing for an unterminated quote or a value without a program.
    static std::optional<QStringList> Split(const QString& value);

    // One argument as an Exec word: quoted when it holds a blank, a reserved
    // or a control character, every % doubled.
    static QString Quote(const QString& argument);
    // An Exec text (quoted words) as the value to write into the file.
    static QString EscapeValue(const QString& text);

    // Whether `word` is one of the field codes.
    static bool IsFieldCode(const QString& word);
};

} // namespace kiri::app
