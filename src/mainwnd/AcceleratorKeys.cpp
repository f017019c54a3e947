/*
 * Looks a letter up in the AccKey text and words what is wrong with that text. Neither changes it,
 * so a text with problems can still be searched.
 */
#include "mainwnd/AcceleratorKeys.h"

#include <QStringList>

namespace kiri::mainwnd {

int AcceleratorKeys::Find(QChar letter) const {
    // A text of five letters is searched to its end, one of twelve only up to position 8.
    const int count = int(qMin<qsizetype>(text_.size(), Count));
    for (int i = 0; i < count; ++i) {
        if (text_[i] == letter) {
            return i;
        }
    }
    return -1;
}

QString AcceleratorKeys::Problem() const {
    QStringList problems;
    if (text_.size() != Count) {
        problems << QStringLiteral("%1文字です (9文字が必要です)").arg(text_.size());
    }
    QString others;
    QString repeated;
    for (qsizetype i = 0; i < text_.size(); ++i) {
        const QChar c = text_[i];
        if (c < u'A' || c > u'Z') {
            if (!others.contains(c)) {
                others += c;
            }
        } else if (text_.indexOf(c) != i && !repeated.contains(c)) {
            // In "FEPDVASKF" the F at 8 is first found at 0, so it is listed here, once however
            // often it recurs.
            repeated += c;
        }
    }
    if (!others.isEmpty()) {
        problems << QStringLiteral("英大文字でない文字「%1」は使えません").arg(others);
    }
    if (!repeated.isEmpty()) {
        problems << QStringLiteral("「%1」が2回以上あります (前の方が使われます)").arg(repeated);
    }
    return problems.join(QStringLiteral("、"));
}

} // namespace kiri::mainwnd
