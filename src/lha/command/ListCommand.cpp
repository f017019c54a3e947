#include "lha/Archive.h"
#include "lha/command/Commands.h"
#include "lha/command/ListingWriter.h"
#include "lha/command/MemberSelector.h"

namespace kiri::lha {

CommandReport runList(const CommandContext& context) {
    const OpenedArchive opened = openArchiveForCommand(context.archivePath());
    const auto& archive = opened.archive;
    const MemberSelection selection =
        selectMembers(*opened.names, context.line.names, context.line.switches.wholePath);
    std::vector<Member> listed;
    listed.reserve(selection.indices.size());
    for (const std::size_t index : selection.indices) {
        listed.push_back(archive->memberList()[index]);
    }
    CommandReport report;
    // A damaged tail is reported after the totals, where the parser does not
    // look; the members before it are still listed.
    report.output = ListingWriter(context.line.command == 'v')
                        .write(context.line.archiveArgumentText, listed, archive->problems());
    for (const std::string& name : selection.unmatchedNames) {
        report.fail(name + ": no such member");
    }
    return report;
}

} // namespace kiri::lha
