// A drop target of the test suite: records the local files of every drop,
// and of the data it asked for while the drag passed over it, into a file.
// With --no-peek it asks only at the drop, and records how long it took
// from the drop to holding every file.
// Usage: DropTarget TITLE RECORD-FILE [--no-peek]
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSaveFile>
#include <QUrl>
#include <QWidget>

namespace {

QStringList LocalFiles(const QMimeData& data) {
    QStringList files;
    for (const QUrl& url : data.urls()) {
        files << (url.isLocalFile() ? url.toLocalFile()
                                    : QStringLiteral("not a file: ") + url.toString());
    }
    return files;
}

class Target : public QWidget {
public:
    Target(QString record, bool peek) : record_(std::move(record)), peek_(peek) {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasUrls()) {
            event->acceptProposedAction();
        }
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        // Asks for the data already while the drag passes, as some programs do.
        if (peek_ && passing_.isEmpty()) {
            passing_ = LocalFiles(*event->mimeData());
        }
        event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        QElapsedTimer clock;
        clock.start();
        const QStringList dropped = LocalFiles(*event->mimeData());
        bool all = !dropped.isEmpty();
        for (const QString& path : dropped) {
            all = all && QFileInfo::exists(path);
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        event->acceptProposedAction();
        QSaveFile file(record_);
        if (!file.open(QIODevice::WriteOnly)) {
            return;
        }
        file.write("passing\n" + passing_.join(u'\n').toUtf8() + "\ndropped\n" +
                   dropped.join(u'\n').toUtf8() + "\n" +
                   QByteArray(all ? "all there " : "missing ") +
                   QByteArray::number(seconds, 'f', 4) + "\n");
        file.commit();
        passing_.clear();
    }

private:
    QString record_;
    bool peek_ = true;
    QStringList passing_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 3) {
        return 2;
    }
    Target target(arguments[2], !arguments.contains(QStringLiteral("--no-peek")));
    target.setWindowTitle(arguments[1]);
    target.resize(240, 160);
    target.show();
    return app.exec();
}
