#include "lha/Archive.h"
#include "lha/Error.h"
#include "lha/command/Commands.h"
#include "lha/command/MemberSelector.h"

namespace kiri::lha {

namespace {

// Discards decoded data while reporting how far the run has come.
class ProgressSink : public ByteSink {
public:
    ProgressSink(const CommandHooks& hooks, std::uint64_t& done, std::uint64_t total,
                 const std::string& name)
        : hooks_(hooks), done_(done), total_(total), name_(name) {}

    void write(const std::uint8_t*, std::size_t size) override {
        done_ += size;
        hooks_.progress(done_, total_, name_);
    }

private:
    const CommandHooks& hooks_;
    std::uint64_t& done_;
    std::uint64_t total_;
    const std::string& name_;
};

} // namespace

CommandReport runTest(const CommandContext& context) {
    const OpenedArchive opened = openArchiveForCommand(context.archivePath());
    const auto& archive = opened.archive;
    const MemberList& members = archive->memberList();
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
        const std::uint64_t memberStart = done;
        try {
            if (context.hooks.progress) {
                ProgressSink sink(context.hooks, done, total, member.path);
                archive->extract(member, sink);
            } else {
                archive->test(member);
            }
            report.output += "OK      " + member.path + "\n";
            ++tested;
        } catch (const std::exception& error) {
            // The library's message may already begin with the member's path.
            std::string why = error.what();
            if (why.rfind(member.path + ": ", 0) == 0) {
                why.erase(0, member.path.size() + 2);
            }
            report.fail(member.path + ": " + why);
        }
        done = memberStart + member.originalSize;
    }
    if (context.hooks.progress) {
        context.hooks.progress(total, total, {});
    }
    reportArchiveProblems(*archive, report);
    for (const std::string& name : selection.unmatchedNames) {
        report.fail(name + ": no such member");
    }
    report.output += std::to_string(tested) + " of " + std::to_string(selection.indices.size()) +
                     " members tested OK\n";
    return report;
}

} // namespace kiri::lha
