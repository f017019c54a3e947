#include "lha/Archive.h"
#include "lha/Error.h"
#include "lha/command/Commands.h"
#include "lha/command/ListingWriter.h"
#include "lha/command/MemberSelector.h"

namespace kiri::lha {

namespace {

// The text goes to the caller's output hook as it is written, or is
// collected in the report.
ListingWriter::Sink listingSink(const CommandContext& context, std::size_t count,
                                CommandReport& report) {
    if (context.hooks.output) {
        return context.hooks.output;
    }
    report.output.reserve(ListingWriter::headerSize + count * 120 + 200);
    return [&report](std::string_view piece) { report.output += piece; };
}

// The member as the listing shows it: a MacLHA member with a MacBinary
// header by the size it is extracted to. `shown` holds such a copy.
const Member& asListed(const Archive& archive, const Member& member, Member& shown) {
    const std::uint64_t size = archive.extractedSize(member);
    if (size == member.originalSize) {
        return member;
    }
    shown = member;
    shown.originalSize = size;
    return shown;
}

// Every member of an archive that is not indexed already, read from the file
// as it is listed and not kept: a first walk only steps from header to
// header for the count the heading carries, a second lists the members.
CommandReport listWalking(const CommandContext& context) {
    const auto archive = Archive::open(context.archivePath(), {.index = false});
    Archive::MemberWalk counting = archive->walk();
    while (counting.skip()) {
    }
    const std::size_t count = counting.count();
    Archive::MemberWalk listing = archive->walk();
    CommandReport report;
    // Both walks read the same open file; fewer members the second time
    // means it was changed in place meanwhile.
    Member shown;
    const auto memberAt = [&](std::size_t) -> const Member& {
        const Member* member = listing.next();
        if (!member) {
            throw ArchiveError(context.archivePath().string() + ": changed while being listed");
        }
        return asListed(*archive, *member, shown);
    };
    ListingWriter(context.line.command == 'v')
        .write(context.line.archiveArgumentText, count, memberAt,
               listingSink(context, count, report));
    report.warnings = counting.problems();
    report.counts.listed = count;
    return report;
}

} // namespace

CommandReport runList(const CommandContext& context) {
    if (readsMemberByMember(context)) {
        return listWalking(context);
    }
    const SelectedMembers selected = selectForCommand(context);
    const auto& archive = selected.opened.archive;
    const MemberList& members = archive->memberList();
    const MemberSelection& selection = selected.selection;
    CommandReport report;
    // The members before a damaged header are still listed; the damage is a
    // warning beside the listing, also when only some members are named.
    ListingWriter(context.line.command == 'v')
        .write(
            context.line.archiveArgumentText, selection.indices.size(),
            [&, current = Member(), shown = Member()](std::size_t i) mutable -> const Member& {
                current = members[selection.indices[i]];
                return asListed(*archive, current, shown);
            },
            listingSink(context, selection.indices.size(), report));
    report.warnings = archive->problems();
    report.counts.listed = selection.indices.size();
    for (const std::string& name : selection.unmatchedNames) {
        report.fail(name, "no such member");
    }
    return report;
}

} // namespace kiri::lha
