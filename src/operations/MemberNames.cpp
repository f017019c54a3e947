/*
 * Finds members whose own names would act as wildcards on their neighbours, and words the refusal.
 */
#include "operations/MemberNames.h"

#include "lha/Wildcard.h"

namespace kiri::operations {

bool NameReachesOtherMembers(const QString& path, const QStringList& listed) {
    const std::string pattern = path.toStdString();
    if (!lha::hasWildcards(pattern)) {
        return false;
    }
    for (const QString& other : listed) {
        // The member's own path is passed over, since its pattern may match itself; "a*.txt" is
        // ambiguous beside "ab.txt".
        if (other != path && lha::wildcardMatch(pattern, other.toStdString())) {
            return true;
        }
    }
    return false;
}

QString AmbiguousNameReason() {
    return QStringLiteral("名前の「*」「?」が他のファイルにも当てはまるため、このファイルは"
                          "扱えません。");
}

} // namespace kiri::operations
