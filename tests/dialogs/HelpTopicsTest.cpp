#include "dialogs/HelpWindow.h"
#include "widgets/Resources.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>

namespace kiri::test {
namespace {

using dialogs::HelpWindow;

QString Resource(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The context numbers the program's code opens: topic constants and literal
// numbers handed to showTopic.
std::set<int> NumbersInTheCode() {
    static const QRegularExpression topic(
        QStringLiteral(R"((?:Topic\s*=\s*|showTopic\()\s*(\d{5})\b)"));
    std::set<int> numbers;
    QDirIterator files(QStringLiteral(KIRI_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        for (const auto& match : topic.globalMatch(text)) {
            numbers.insert(match.captured(1).toInt());
        }
    }
    return numbers;
}

// Every topic the code opens, and each of the program's dialogs' topics, has
// its own page with its anchor, and the contents page links to it.
TEST(HelpTopicsTest, EveryContextNumberHasItsPageAndIsInTheContents) {
    widgets::PrepareResources();
    std::set<int> numbers = NumbersInTheCode();
    // The code scan sees the dialogs that exist; these are every dialog's.
    EXPECT_TRUE(numbers.contains(14000) && numbers.contains(17000)) << "the scan finds nothing";
    numbers.insert({14000, 15000, 16000, 17000, 18000, 47000});
    const QString contents = Resource(QStringLiteral(":/help/index.html"));
    ASSERT_FALSE(contents.isEmpty());
    for (const int number : numbers) {
        const QUrl url = HelpWindow::topicUrl(number);
        EXPECT_NE(url, HelpWindow::contentsUrl()) << number << " has no page";
        const QString page = Resource(QStringLiteral(":/help/%1.html").arg(number));
        EXPECT_TRUE(page.contains(QStringLiteral("<a name=\"%1\">").arg(number))) << number;
        EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1.html\"").arg(number))) << number;
    }
}

// A number without a page opens the contents rather than nothing.
TEST(HelpTopicsTest, AnUnknownNumberOpensTheContents) {
    widgets::PrepareResources();
    EXPECT_EQ(HelpWindow::topicUrl(99999), HelpWindow::contentsUrl());
}

} // namespace
} // namespace kiri::test
