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

// Tests one member and tells the outcome in `report`: true when it is
// sound. `done` moves past the member.
bool testMember(const CommandContext& context, const Archive& archive, const Member& member,
                std::uint64_t& done, std::uint64_t total, CommandReport& report) {
    if (context.hooks.progress) {
        context.hooks.progress(done, total, member.path);
    }
    const std::uint64_t memberStart = done;
    bool sound = false;
    try {
        if (context.hooks.progress) {
            ProgressSink sink(context.hooks, done, total, member.path);
            archive.extract(member, sink);
        } else {
            archive.test(member);
        }
        reportDone(context, report, "OK      " + member.path + "\n", MemberOutcome::Kind::Tested,
                   member.path);
        sound = true;
    } catch (const std::exception& error) {
        // The library's message may already begin with the member's path.
        std::string why = error.what();
        if (why.rfind(member.path + ": ", 0) == 0) {
            why.erase(0, member.path.size() + 2);
        }
        report.fail(member.path, why);
    }
    done = memberStart + member.originalSize;
    return sound;
}

void finishTest(const CommandContext& context, std::size_t tested, std::size_t count,
                std::uint64_t total, CommandReport& report) {
    if (context.hooks.progress) {
        context.hooks.progress(total, total, {});
    }
    reportLine(context, report,
               std::to_string(tested) + " of " + std::to_string(count) + " members tested OK\n");
}

// Every member of an archive that is not indexed already, read from the file
// as it is tested and not kept. The progress total takes a first walk that
// only steps from header to header.
CommandReport testWalking(const CommandContext& context) {
    const auto archive = Archive::open(context.archivePath(), {.index = false});
    std::uint64_t total = 0, done = 0;
    if (context.hooks.progress) {
        Archive::MemberWalk counting = archive->walk();
        while (counting.skip()) {
        }
        total = counting.originalBytes();
    }
    CommandReport report;
    Archive::MemberWalk walk = archive->walk();
    std::size_t tested = 0, roots = 0;
    while (const Member* member = walk.next()) {
        if (member->isArchiveRoot()) {
            ++roots; // nothing to test
            continue;
        }
        tested += testMember(context, *archive, *member, done, total, report) ? 1 : 0;
    }
    reportArchiveProblems(walk.problems(), report);
    finishTest(context, tested, walk.count() - roots, total, report);
    return report;
}

} // namespace

CommandReport runTest(const CommandContext& context) {
    if (readsMemberByMember(context)) {
        return testWalking(context);
    }
    const SelectedMembers selected = selectForCommand(context);
    const auto& archive = selected.opened.archive;
    const MemberList& members = archive->memberList();
    const MemberSelection& selection = selected.selection;
    CommandReport report;
    std::uint64_t total = 0, done = 0;
    for (const std::size_t index : selection.indices) {
        total += members[index].originalSize;
    }
    std::size_t tested = 0, roots = 0;
    for (const std::size_t index : selection.indices) {
        const Member member = members[index];
        if (member.isArchiveRoot()) {
            ++roots; // nothing to test
            continue;
        }
        tested += testMember(context, *archive, member, done, total, report) ? 1 : 0;
    }
    reportArchiveProblems(*archive, report);
    for (const std::string& name : selection.unmatchedNames) {
        report.fail(name, "no such member");
    }
    finishTest(context, tested, selection.indices.size() - roots, total, report);
    return report;
}

} // namespace kiri::lha
