#pragma once

#include <QString>
#include <QStringList>

namespace kiri::operations {

// Whether a command naming the member `path` would reach other members as
// well: the library reads "*" and "?" in a name as wildcards, and a member
// whose own name holds them would bring every member its pattern matches
// (a deletion would take them too). `listed` holds the archive's paths.
bool NameReachesOtherMembers(const QString& path, const QStringList& listed);

// The message for such a member.
QString AmbiguousNameReason();

} // namespace kiri::operations
