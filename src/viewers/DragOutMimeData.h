#pragma once

#include "viewers/DragOutExtraction.h"

#include <QMimeData>
#include <functional>

namespace kiri::viewers {

// The data of a drag out: file URLs ("text/uri-list") and the paths
// ("text/plain") of the extracted entries. Nothing is extracted until a
// target asks for the data; every later request, during the drag or at the
// drop, gets the same files.
class DragOutMimeData : public QMimeData {
    Q_OBJECT
public:
    using Producer = std::function<DragOutFiles()>;

    explicit DragOutMimeData(Producer producer);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

    // Whether a target asked, and what it was handed.
    bool Produced() const { return produced_; }
    const DragOutFiles& Files() const { return files_; }

    static QByteArray UriList(const QStringList& paths);

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    void produce() const;

    Producer producer_;
    mutable DragOutFiles files_;
    mutable bool produced_ = false;
    mutable bool producing_ = false;
};

} // namespace kiri::viewers
