/*
 * Chooses the lines to print, spreads them over pages and draws them. LinesToPrint and Paginate
 * need no printer; Print takes lines already chosen, measures the font and gets its pages from
 * Paginate. Line numbers count from 0. Paginate and Print both advance y before placing a line, so
 * a change to one must be matched in the other.
 */
#include "viewers/ViewerPrint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextOption>

namespace kiri::viewers {

std::pair<int, int> ViewerPrint::LinesToPrint(const QTextDocument& document, int selectionStart,
                                              int selectionEnd) {
    if (selectionStart == selectionEnd) {
        return {0, document.blockCount() - 1};
    }
    return {document.findBlock(selectionStart).blockNumber(),
            document.findBlock(selectionEnd - 1).blockNumber()};
}

QList<QList<int>> ViewerPrint::Paginate(int lineCount, int lineHeight, int pageHeight) {
    QList<QList<int>> pages;
    int y = 0;
    for (int line = 0; line < lineCount; ++line) {
        if (pages.isEmpty()) {
            pages.emplaceBack();
        }
        // With lines of 20 and a page of 100, y is 80 at the fourth line and 100 at the fifth,
        // which opens the next page with y = 20.
        y += lineHeight;
        // A line whose bottom would reach the page's end goes on the next.
        if (y >= pageHeight && !pages.back().isEmpty()) {
            pages.emplaceBack();
            y = lineHeight;
        }
        pages.back().append(line);
    }
    return pages;
}

bool ViewerPrint::Print(QPrinter& printer, const QStringList& lines, int tabSize) {
    printer.setDocName(QString::fromUtf16(JobName));
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    // Measured for the printer, as its resolution differs from the screen's.
    const QFontMetrics metrics(painter.font(), &printer);
    const int lineHeight = qMax(1, metrics.height());
    const QRect page = painter.viewport();
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(qMax(1, tabSize) * metrics.averageCharWidth());
    const auto pages = Paginate(static_cast<int>(lines.size()), lineHeight, page.height());
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // begin has already opened the first page; a newPage before it would leave a blank sheet.
        if (p > 0) {
            printer.newPage();
        }
        int y = 0;
        for (const int line : pages[p]) {
            y += lineHeight;
            painter.drawText(QRectF(0, y, page.width(), page.height() - y), lines[line], option);
        }
    }
    return painter.end();
}

} // namespace kiri::viewers
