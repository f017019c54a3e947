/*
 * Serves a drag's files on demand: a request for either offered type reaches retrieveData, which
 * calls produce, and produce runs the producer once and stores its result. retrieveData then
 * shapes the stored paths as bytes, text or a list of URLs. The stored state is mutable because Qt
 * asks through const methods.
 */
#include "viewers/DragOutMimeData.h"

#include <QUrl>

namespace kiri::viewers {

namespace {

const QString UriListType = QStringLiteral("text/uri-list");
const QString PlainType = QStringLiteral("text/plain");

} // namespace

DragOutMimeData::DragOutMimeData(Producer producer) : producer_(std::move(producer)) {
}

QStringList DragOutMimeData::formats() const {
    return {UriListType, PlainType};
}

bool DragOutMimeData::hasFormat(const QString& mimeType) const {
    return mimeType == UriListType || mimeType == PlainType;
}

// Each URL ends in CR LF, the last one too, as the text/uri-list format requires.
QByteArray DragOutMimeData::UriList(const QStringList& paths) {
    QByteArray list;
    for (const QString& path : paths) {
        list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    }
    return list;
}

void DragOutMimeData::produce() const {
    if (produced_ || producing_) {
        return;
    }
    // Set before the call, so that a nested request returns at once instead of starting a second
    // extraction. produced_ follows only when files_ is complete.
    producing_ = true;
    files_ = producer_();
    producing_ = false;
    produced_ = true;
}

QVariant DragOutMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (!hasFormat(mimeType)) {
        return {};
    }
    produce();
    // A request that comes while the extraction runs (the run serves the
    // event loop) gets nothing rather than half the files.
    if (!produced_ || files_.items.isEmpty()) {
        return {};
    }
    if (mimeType == PlainType) {
        const QString text = files_.items.join(u'\n');
        return type.id() == QMetaType::QByteArray ? QVariant(text.toUtf8()) : QVariant(text);
    }
    if (type.id() == QMetaType::QByteArray) {
        return UriList(files_.items);
    }
    QVariantList urls;
    for (const QString& path : files_.items) {
        urls << QUrl::fromLocalFile(path);
    }
    return urls;
}

} // namespace kiri::viewers
