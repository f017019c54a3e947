// A drag source of the test suite: a window that, when pressed, drags the
// files (or URIs) named on its command line. It stays to serve the drop's
// data, which the target asks for after the drag has ended here.
// Usage: DragSource TITLE PATH-OR-URI...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : urls_(std::move(urls)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        auto* data = new QMimeData;
        data->setUrls(urls_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("dropped %d\n", int(action));
        std::fflush(stdout);
    }

private:
    QList<QUrl> urls_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: DragSource TITLE PATH-OR-URI...\n");
        return 2;
    }
    QList<QUrl> urls;
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        urls << (argument.startsWith(u'/') ? QUrl::fromLocalFile(argument) : QUrl(argument));
    }
    Source source(urls);
    source.setWindowTitle(arguments[1]);
    source.resize(200, 120);
    source.show();
    return app.exec();
}
