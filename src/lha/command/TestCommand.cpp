#include "lha/Archive.h"
#include "lha/Error.h"
#include "lha/command/Commands.h"
#include "lha/command/MemberSelector.h"

namespace kiri::lha {

CommandReport runTest(const CommandContext& context) {
    const OpenedArchive opened = openArchiveForCommand(context.archivePath());
    const auto& archive = opened.archive;
    const std::vector<Member>& members = archive->members();
    const MemberSelection selection =
        selectMembers(*opened.names, context.line.names, context.line.switches.wholePath);
    CommandReport report;
    std::uint64_t total = 0, done = 0;
    for (const std::size_t index : selection.indices) {
        total += members[index].originalSize;
    }
    std::size_t tested = 0;
    for (const std::size_t index : selection.indices) {
        const Member& member = members[index];
        if (context.hooks.progress) {
            context.hooks.progress(done, total, member.path);
        }
        try {
            archive->test(member);
            report.output += "OK      " + member.path + "\n";
            ++tested;
        } catch (const std::exception& error) {
            report.fail(member.path + ": " + error.what());
        }
        done += member.originalSize;
    }
    if (context.hooks.progress) {
        context.hooks.progress(total, total, {});
    }
    for (const std::string& problem : archive->problems()) {
        report.fail("archive damaged: " + problem);
    }
    for (const std::string& name : selection.unmatchedNames) {
        report.fail(name + ": no such member");
    }
    report.output += std::to_string(tested) + " of " + std::to_string(selection.indices.size()) +
                     " members tested OK\n";
    return report;
}

} // namespace kiri::lha
