/*
 * Takes the name after the last slash and cuts it at its last dot; a dot at either end gives no
 * extension.
 */
#include "viewers/EntryExtension.h"

namespace kiri::viewers {

QString EntryExtension::Of(const QString& memberPath) {
    const QString name = memberPath.section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1) {
        return {};
    }
    return name.mid(dot + 1).toUpper();
}

bool EntryExtension::Is(const QString& memberPath, const QString& upper) {
    return Of(memberPath) == upper;
}

} // namespace kiri::viewers
