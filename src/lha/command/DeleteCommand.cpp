#include "lha/Archive.h"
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
    const OpenedArchive opened = openArchiveForCommand(archivePath);
    const auto& archive = opened.archive;
    const MemberSelection selection =
        selectMembers(*opened.names, context.line.names, context.line.switches.wholePath);
    for (const std::string& name : selection.unmatchedNames) {
        report.fail(name + ": no such member");
    }
    if (selection.indices.empty()) {
        return report;
    }
    UpdateRequest request;
    for (const std::size_t index : selection.indices) {
        request.remove.push_back(archive->memberList()[index].path);
    }
    WriteOptions options;
    options.method = context.line.switches.method;
    options.headerLevel = context.line.switches.headerLevel;
    const UpdateResult result =
        updateArchive(archivePath, request, options, context.hooks.progress);
    for (const std::string& path : result.removed) {
        report.output += "deleted " + path + "\n";
    }
    for (const std::string& failure : result.failures) {
        report.fail(failure);
    }
    return report;
}

} // namespace kiri::lha
