#include "lha/Archive.h"
#include "lha/command/CommandExecutor.h"
#include "lha/command/Commands.h"
#include "lha/command/MemberSelector.h"

namespace kiri::lha {

CommandReport runDelete(const CommandContext& context) {
    CommandReport report;
    if (context.line.names.empty()) {
        // Deleting needs names: an empty list must not mean "everything".
        report.status = 2;
        report.errors = "d: name the members to delete\n";
        return report;
    }
    const std::filesystem::path archivePath = context.archivePath();
    const std::optional<ArchiveLock> lock = lockForChange(context, report);
    if (!lock) {
        return report;
    }
    // Of an archive too large to index, only the members the names may reach.
    const SelectedMembers selected = selectForCommand(context);
    const MemberSelection& selection = selected.selection;
    for (const std::string& name : selection.unmatchedNames) {
        report.fail(name, "no such member");
    }
    if (selection.indices.empty()) {
        return report;
    }
    UpdateRequest request = changeRequest(context);
    // By their headers: each member selected goes, also one of several
    // under the same path.
    const MemberList& members = selected.opened.archive->memberList();
    for (const std::size_t index : selection.indices) {
        request.removeAt.push_back(members[index].headerOffset);
    }
    WriteOptions options;
    options.method = context.line.switches.method;
    options.headerLevel = context.line.switches.headerLevel;
    const UpdateResult result =
        updateArchive(archivePath, request, options, context.hooks.progress);
    for (const std::string& path : result.removed) {
        report.output += "deleted " + path + "\n";
        report.done(MemberOutcome::Kind::Deleted, path, {}, true);
    }
    for (const std::string& failure : result.failures) {
        report.failLine(failure);
    }
    return report;
}

} // namespace kiri::lha
