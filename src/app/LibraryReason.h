#pragma once

#include <QString>
#include <optional>
#include <string>

namespace kiri::app {

// The archiver libraries' reasons in Japanese, for the window's messages.
// The LZH library and the ZIP module write their reasons in English for the
// terminal tools ("a.txt: CRC error (stored 1A2B, computed 3C4D)"); the
// window shows them as "a.txt: CRCエラーです（記録値 1A2B、計算値 3C4D）".
// Paths, member names, numbers and method ids are carried over as written.
class LibraryReason {
public:
    // One reason line as the libraries write it; several lines are
    // translated one by one. A line of no known form becomes a general
    // Japanese sentence that gives the line as its detail. Empty text stays
    // empty.
    static QString Japanese(const std::string& englishLine);
    static QString Japanese(const QString& englishLine);

    // The line in Japanese when it is of a form the libraries write;
    // nothing otherwise.
    static std::optional<QString> Known(const QString& englishLine);
};

} // namespace kiri::app
