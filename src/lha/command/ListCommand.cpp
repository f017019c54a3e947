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
    const MemberList& members = archive->memberList();
    CommandReport report;
    // Members are read from the index in place; the text goes to the
    // caller's output hook as it is written, or is collected in the report.
    ListingWriter::Sink sink = context.hooks.output;
    if (!sink) {
        report.output.reserve(ListingWriter::headerSize + selection.indices.size() * 120 + 200);
        sink = [&report](std::string_view piece) { report.output += piece; };
    }
    // A damaged tail is reported after the totals, where the parser does not
    // look; the members before it are still listed.
    ListingWriter(context.line.command == 'v')
        .write(
            context.line.archiveArgumentText, selection.indices.size(),
            [&](std::size_t i) -> const Member& { return members[selection.indices[i]]; },
            archive->problems(), sink);
    for (const std::string& name : selection.unmatchedNames) {
        report.fail(name + ": no such member");
    }
    return report;
}

} // namespace kiri::lha
