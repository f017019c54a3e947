#include "lha/Archive.h"
#include "lha/command/Commands.h"
#include "lha/command/MemberSelector.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace kiri::lha {

namespace {

// The target token: the application may end a sub-directory with "\"
// (its entry lines' separator); both separators name the same directory.
fs::path targetDirectory(const CommandContext& context) {
    if (!context.line.targetDirectory) {
        return context.workingDirectory();
    }
    std::string target = *context.line.targetDirectory;
    if (target.back() == '\\') {
        std::replace(target.begin(), target.end(), '\\', '/');
    }
    return context.resolve(target);
}

ConflictPolicy conflictPolicy(const CommandSwitches& switches, const CommandHooks& hooks) {
    if (switches.overwriteAlways) {
        return ConflictPolicy::Overwrite;
    }
    switch (switches.conflict) {
    case ConflictSwitch::OverwriteIfNewer:
        return ConflictPolicy::OverwriteIfNewer;
    case ConflictSwitch::RenameNew:
        return ConflictPolicy::RenameNew;
    case ConflictSwitch::Skip:
        return ConflictPolicy::Skip; // -m0 decides: no question even on a terminal
    case ConflictSwitch::None:
        break;
    }
    return hooks.askOverwrite ? ConflictPolicy::Ask : ConflictPolicy::Skip;
}

// Makes the target directory when it is missing; false with the reason in
// `report` when it cannot be.
bool prepareTarget(const fs::path& target, CommandReport& report) {
    std::error_code error;
    if (fs::is_directory(target, error)) {
        return true;
    }
    const fs::path named = target.has_filename() ? target : target.parent_path();
    if (fs::exists(fs::symlink_status(named, error))) {
        report.status = 2;
        report.errors = target.string() + ": the target is not a directory\n";
        return false;
    }
    fs::create_directories(target, error);
    if (error) {
        report.status = 2;
        report.errors = "cannot create " + target.string() + ": " + error.message() + "\n";
        return false;
    }
    return true;
}

bool keepsPaths(const CommandContext& context) {
    return context.line.switches.keepPaths.value_or(context.line.command == 'x');
}

// Without paths a directory member has nothing to create, nor has the
// archive's root.
bool isExtracted(const Member& member, bool keepPaths) {
    return (member.type != MemberType::Directory || keepPaths) && !member.isArchiveRoot();
}

// Extracts the members `next` gives, `total` bytes of data in all, below
// `target`, telling each in `report`.
void extractInto(const CommandContext& context, const Archive& archive, const fs::path& target,
                 const NextMember& next, std::uint64_t total, CommandReport& report) {
    const CommandSwitches& switches = context.line.switches;
    ExtractOptions options;
    options.keepPaths = keepsPaths(context);
    options.conflict = conflictPolicy(switches, context.hooks);
    bool overwriteAll = false;
    bool quit = false;
    if (options.conflict == ConflictPolicy::Ask) {
        options.askOverwrite = [&](const fs::path& existing) {
            if (overwriteAll) {
                return true;
            }
            switch (context.hooks.askOverwrite(existing)) {
            case CommandHooks::Answer::Yes:
                return true;
            case CommandHooks::Answer::All:
                overwriteAll = true;
                return true;
            case CommandHooks::Answer::Quit:
                quit = true;
                return false;
            case CommandHooks::Answer::No:
                break;
            }
            return false;
        };
    }
    std::uint64_t done = 0;
    options.beforeMember = [&](const Member& member) {
        if (quit) {
            return false;
        }
        if (context.hooks.progress) {
            context.hooks.progress(done, total, member.path);
        }
        return true;
    };
    std::size_t extracted = 0, skipped = 0;
    const auto tally = [&](const Member& member, const ExtractOutcome& outcome) {
        done += member.originalSize;
        if (quit) {
            report.fail({}, "stopped at " + member.path + ": the remaining members were left out");
            return;
        }
        switch (outcome.status) {
        case ExtractOutcome::Status::Extracted:
            ++extracted;
            {
                std::string line = "extracted " + member.path;
                if (!outcome.written.empty() &&
                    outcome.written.filename() != fs::path(member.path).filename() &&
                    member.type == MemberType::File) {
                    line += " as " + outcome.written.string();
                }
                reportDone(context, report, line + "\n", MemberOutcome::Kind::Extracted,
                           member.path);
                break;
            }
        case ExtractOutcome::Status::Skipped:
            ++skipped;
            // Under -m1 the only file left alone is one as new as the member.
            reportDone(
                context, report,
                "skipped   " + member.path +
                    (outcome.message.empty() ? std::string() : ": " + outcome.message) + "\n",
                options.conflict == ConflictPolicy::OverwriteIfNewer ? MemberOutcome::Kind::NotNewer
                                                                     : MemberOutcome::Kind::Skipped,
                member.path, outcome.message);
            break;
        case ExtractOutcome::Status::Failed:
            report.fail(member.path,
                        outcome.message.empty() ? "extraction failed" : outcome.message);
            break;
        }
    };
    // Directories get their times and permissions (read-only ones included)
    // after their contents are written.
    extractMemberSequence(archive, next, target, options, tally);
    if (context.hooks.progress) {
        context.hooks.progress(total, total, {});
    }
    reportLine(context, report,
               std::to_string(extracted) + " extracted, " + std::to_string(skipped) + " skipped\n");
}

// Every member of an archive that is not indexed already, read from the file
// as it is extracted and not kept. The progress total takes a first walk
// that only steps from header to header.
CommandReport extractWalking(const CommandContext& context) {
    const auto archive = Archive::open(context.archivePath(), {.index = false});
    CommandReport report;
    const fs::path target = targetDirectory(context);
    if (!prepareTarget(target, report)) {
        return report;
    }
    std::uint64_t total = 0;
    if (context.hooks.progress) {
        Archive::MemberWalk counting = archive->walk();
        while (counting.skip()) {
        }
        total = counting.originalBytes();
    }
    const bool keepPaths = keepsPaths(context);
    Archive::MemberWalk walk = archive->walk();
    const NextMember next = [&]() -> const Member* {
        const Member* member = walk.next();
        while (member && !isExtracted(*member, keepPaths)) {
            member = walk.next();
        }
        return member;
    };
    extractInto(context, *archive, target, next, total, report);
    reportArchiveProblems(walk.problems(), report);
    return report;
}

} // namespace

CommandReport runExtract(const CommandContext& context) {
    if (readsMemberByMember(context)) {
        return extractWalking(context);
    }
    const SelectedMembers selected = selectForCommand(context);
    const auto& archive = selected.opened.archive;
    const MemberList& members = archive->memberList();
    const MemberSelection& selection = selected.selection;

    CommandReport report;
    const fs::path target = targetDirectory(context);
    if (!prepareTarget(target, report)) {
        return report;
    }
    const bool keepPaths = keepsPaths(context);
    std::vector<std::size_t> chosen;
    std::uint64_t total = 0;
    for (const std::size_t index : selection.indices) {
        const Member member = members[index];
        if (isExtracted(member, keepPaths)) {
            chosen.push_back(index);
            total += member.originalSize;
        }
    }
    std::size_t given = 0;
    Member current;
    const NextMember next = [&]() -> const Member* {
        if (given == chosen.size()) {
            return nullptr;
        }
        current = members[chosen[given++]];
        return &current;
    };
    extractInto(context, *archive, target, next, total, report);
    // Members past a damaged header are lost to a run over the whole archive.
    if (context.line.names.empty()) {
        reportArchiveProblems(*archive, report);
    }
    for (const std::string& name : selection.unmatchedNames) {
        report.fail(name, "no such member");
    }
    return report;
}

} // namespace kiri::lha
