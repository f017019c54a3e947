/*
 * Shows the built-in help pages in a single top-level window, created at the first request and
 * reused while it exists. The static entry points choose a resource URL and hand it to open, which
 * loads the page and brings the window forward. Closing the window deletes it, and a later request
 * then builds a new one.
 */
#include "dialogs/HelpWindow.h"

#include "widgets/Resources.h"

#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace kiri::dialogs {

namespace {

// A QPointer turns null when the window is destroyed, so callers can test it after the user has
// closed the window.
QPointer<HelpWindow>& helpWindow() {
    static QPointer<HelpWindow> help;
    return help;
}

} // namespace

HelpWindow::HelpWindow() : QWidget(nullptr, Qt::Window) {
    widgets::PrepareResources();
    setObjectName(QStringLiteral("HelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("ｷﾘｺ ヘルプ"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setOpenLinks(true);
    browser_->setSearchPaths({QStringLiteral(":/help")});
    layout->addWidget(browser_);
    resize(560, 480);
}

HelpWindow& HelpWindow::instance() {
    if (!helpWindow()) {
        helpWindow() = new HelpWindow();
    }
    return *helpWindow();
}

HelpWindow* HelpWindow::existing() {
    return helpWindow().data();
}

QUrl HelpWindow::contentsUrl() {
    return QUrl(QStringLiteral("qrc:/help/index.html"));
}

QUrl HelpWindow::topicUrl(int contextNumber) {
    // The same page has two spellings: QFile tests ":/help/14000.html", while the browser gets
    // "qrc:/help/14000.html".
    const QString page = QStringLiteral(":/help/%1.html").arg(contextNumber);
    if (!QFile::exists(page)) {
        return contentsUrl();
    }
    return QUrl(QStringLiteral("qrc") + page);
}

void HelpWindow::showContents() {
    instance().open(contentsUrl());
}

void HelpWindow::showTopic(int contextNumber) {
    instance().open(topicUrl(contextNumber));
}

QUrl HelpWindow::usingHelpUrl() {
    return QUrl(QStringLiteral("qrc:/help/usinghelp.html"));
}

void HelpWindow::showUsingHelp() {
    instance().open(usingHelpUrl());
}

void HelpWindow::closeHelp() {
    if (helpWindow()) {
        helpWindow()->close();
    }
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    // The browser leaves Esc to its window, as a dialog's Esc closes it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

QUrl HelpWindow::source() const {
    return browser_->source();
}

void HelpWindow::open(const QUrl& url) {
    browser_->setSource(url);
    // show alone does nothing for a window that is already visible; raise and activateWindow bring
    // it out from behind the others.
    show();
    raise();
    activateWindow();
}

} // namespace kiri::dialogs
