#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace kiri::dialogs {

// The help window: Japanese HTML pages compiled into the program, one page
// per context number and a contents page. One window serves the whole
// program; it is closed at exit.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // Context numbers of the topics.
    static constexpr int FileSelectionTopic = 14000;

    static void showContents();
    static void showTopic(int contextNumber);
    // The page on using the help window.
    static void showUsingHelp();
    static QUrl usingHelpUrl();
    // Closes the window if it was opened; called at shutdown.
    static void closeHelp();
    // The window if it exists (tests read what it shows).
    static HelpWindow* existing();

    // The page a context number opens: its own page, or the contents page
    // when no page is written for it.
    static QUrl topicUrl(int contextNumber);
    static QUrl contentsUrl();

    QUrl source() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    HelpWindow();
    static HelpWindow& instance();
    void open(const QUrl& url);

    QTextBrowser* browser_ = nullptr;
};

} // namespace kiri::dialogs
