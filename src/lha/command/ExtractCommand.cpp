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
        return context.workingDirectory;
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

} // namespace

CommandReport runExtract(const CommandContext& context) {
    const CommandSwitches& switches = context.line.switches;
    const OpenedArchive opened = openArchiveForCommand(context.archivePath());
    const auto& archive = opened.archive;
    const MemberList& members = archive->memberList();
    const MemberSelection selection =
        selectMembers(*opened.names, context.line.names, switches.wholePath);

    CommandReport report;
    const fs::path target = targetDirectory(context);
    std::error_code error;
    if (!fs::is_directory(target, error)) {
        const fs::path named = target.has_filename() ? target : target.parent_path();
        if (fs::exists(fs::symlink_status(named, error))) {
            report.status = 2;
            report.errors = target.string() + ": the target is not a directory\n";
            return report;
        }
        fs::create_directories(target, error);
        if (error) {
            report.status = 2;
            report.errors = "cannot create " + target.string() + ": " + error.message() + "\n";
            return report;
        }
    }

    ExtractOptions options;
    options.keepPaths = switches.keepPaths.value_or(context.line.command == 'x');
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

    // Without paths a directory member has nothing to create.
    std::vector<const Member*> chosen;
    std::uint64_t total = 0, done = 0;
    for (const std::size_t index : selection.indices) {
        const Member& member = members[index];
        if (member.type != MemberType::Directory || options.keepPaths) {
            chosen.push_back(&member);
            total += member.originalSize;
        }
    }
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
            report.fail("stopped at " + member.path + ": the remaining members were left out");
            return;
        }
        switch (outcome.status) {
        case ExtractOutcome::Status::Extracted:
            ++extracted;
            report.output += "extracted " + member.path;
            if (!outcome.written.empty() &&
                outcome.written.filename() != fs::path(member.path).filename() &&
                member.type == MemberType::File) {
                report.output += " as " + outcome.written.string();
            }
            report.output += "\n";
            break;
        case ExtractOutcome::Status::Skipped:
            ++skipped;
            report.output += "skipped   " + member.path +
                             (outcome.message.empty() ? std::string() : ": " + outcome.message) +
                             "\n";
            break;
        case ExtractOutcome::Status::Failed:
            report.fail(member.path + ": " +
                        (outcome.message.empty() ? "extraction failed" : outcome.message));
            break;
        }
    };
    // Through extractMembers(), so that directories get their times and
    // permissions (read-only ones included) after their contents are written.
    extractMembers(*archive, chosen, target, options, tally);
    if (context.hooks.progress) {
        context.hooks.progress(total, total, {});
    }
    // Members past a damaged header are lost to a run over the whole archive.
    if (context.line.names.empty()) {
        reportArchiveProblems(*archive, report);
    }
    for (const std::string& name : selection.unmatchedNames) {
        report.fail(name + ": no such member");
    }
    report.output +=
        std::to_string(extracted) + " extracted, " + std::to_string(skipped) + " skipped\n";
    return report;
}

} // namespace kiri::lha
