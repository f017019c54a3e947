// Printing the viewer's text: the lines chosen, the pages, and a real job
// printed to a PDF file.

#include "viewers/ViewerPrint.h"

#include "support/Files.h"
#include "support/QtTestEnvironment.h"
#include "support/TempDir.h"

#include <QPrinter>
#include <QTextDocument>
#include <gtest/gtest.h>

using kiri::viewers::ViewerPrint;

namespace {

const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

// Counts the page objects of a PDF file as Qt writes them.
int pdfPages(const std::string& pdf) {
    int pages = 0;
    for (std::size_t at = pdf.find("/Type /Page\n"); at != std::string::npos;
         at = pdf.find("/Type /Page\n", at + 1)) {
        ++pages;
    }
    return pages;
}

} // namespace

TEST(ViewerPrint, LinesOfTheSelectionOrEveryLine) {
    // Lines 0 "l0", 1 "l1", … each three characters with its break.
    QTextDocument document(QStringLiteral("l0\nl1\nl2\nl3\nl4\nl5\nl6"));
    struct Case {
        int start, end;
        std::pair<int, int> lines;
    };
    const Case cases[] = {
        {0, 0, {0, 6}},  // no selection: every line
        {4, 4, {0, 6}},  // a caret only
        {3, 5, {1, 1}},  // inside one line
        {6, 17, {2, 5}}, // from line 2 to line 5
        {6, 12, {2, 3}}, // ending right after line 3's break: its last character is that break
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ViewerPrint::LinesToPrint(document, c.start, c.end), c.lines)
            << c.start << "-" << c.end;
    }
}

TEST(ViewerPrint, APageHoldsTheLinesWhoseBottomStaysAboveItsEnd) {
    // Height 100, lines of 30: k × 30 < 100 for k = 1, 2, 3.
    const QList<QList<int>> pages = ViewerPrint::Paginate(7, 30, 100);
    EXPECT_EQ(pages, (QList<QList<int>>{{0, 1, 2}, {3, 4, 5}, {6}}));
    // 30 × 3 = 90 < 91; 4 × 30 reaches 120.
    EXPECT_EQ(ViewerPrint::Paginate(4, 30, 90), (QList<QList<int>>{{0, 1}, {2, 3}}));
    EXPECT_TRUE(ViewerPrint::Paginate(0, 30, 100).isEmpty());
    // A line taller than the page still gets one.
    EXPECT_EQ(ViewerPrint::Paginate(2, 200, 100), (QList<QList<int>>{{0}, {1}}));
}

TEST(ViewerPrint, PrintsToAPdfWithTheJobNameAndOnePagePerPageful) {
    kiri::test::TempDir dir;
    const QString file = QString::fromStdString((dir / "out.pdf").string());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    QStringList lines;
    for (int i = 0; i < 200; ++i) {
        lines.append(QStringLiteral("行 %1\tタブの後").arg(i));
    }
    ASSERT_TRUE(ViewerPrint::Print(printer, lines, 8));
    EXPECT_EQ(printer.docName(), QStringLiteral("ｷﾘｺﾋﾞｭﾜｰ印刷"));
    const std::string pdf = kiri::test::readFile(dir / "out.pdf");
    ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
    // 200 lines do not fit one page; each page gets what fits.
    const QFontMetrics metrics(QFont(), &printer);
    const int perPage =
        (printer.pageLayout().fullRectPixels(printer.resolution()).height() - 1) / metrics.height();
    ASSERT_GT(perPage, 0);
    EXPECT_EQ(pdfPages(pdf), (200 + perPage - 1) / perPage);

    const QString single = QString::fromStdString((dir / "one.pdf").string());
    printer.setOutputFileName(single);
    ASSERT_TRUE(ViewerPrint::Print(printer, {QStringLiteral("one line")}, 4));
    EXPECT_EQ(pdfPages(kiri::test::readFile(dir / "one.pdf")), 1);
}
