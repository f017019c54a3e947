#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class QPrinter;
class QTextDocument;

namespace kiri::viewers {

// Printing the viewer's text: the lines chosen, their pages, and the job.
class ViewerPrint {
public:
    static constexpr const char16_t* JobName = u"ｷﾘｺﾋﾞｭﾜｰ印刷";

    // The first and last line (both included) to print: every line without
    // a selection, else those from the selection's start to its last
    // character.
    static std::pair<int, int> LinesToPrint(const QTextDocument& document, int selectionStart,
                                            int selectionEnd);

    // The lines of each page: a page holds the lines k = 1, 2, … whose
    // k × lineHeight stays below pageHeight; at least one line a page.
    static QList<QList<int>> Paginate(int lineCount, int lineHeight, int pageHeight);

    // Prints `lines` on `printer` in its default font, tabs every
    // `tabSize` characters, without margin, header or page number. False
    // when the printer could not be started.
    static bool Print(QPrinter& printer, const QStringList& lines, int tabSize);
};

} // namespace kiri::viewers
