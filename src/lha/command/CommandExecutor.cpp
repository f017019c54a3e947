/*
 * Carries out a command given as text and turns its outcome into a CommandReport. executeCommand()
 * parses the text, puts session, command line and hooks into a CommandContext and passes it to the
 * run function for the command letter. The rest are helpers over that context: opening archives
 * and selecting members, locking an archive before a change, and gathering output, counts and
 * failures. The Session is the shared state: it holds the kept archives and name tables and, when
 * flushes are deferred, members still to be committed. Those must be committed before a command
 * reads or deletes, or changes another archive.
 */
#include "lha/command/CommandExecutor.h"

#include "lha/Archive.h"
#include "lha/Error.h"
#include "lha/archive/DeferredDurability.h"
#include "lha/archive/KeptArchives.h"
#include "lha/command/Commands.h"
#include "lha/command/KeptNames.h"
#include "lha/command/MemberIndex.h"

#include <system_error>

namespace fs = std::filesystem;

namespace kiri::lha {

const fs::path& CommandContext::workingDirectory() const {
    // Worked out once and then kept, so a later change of the process's directory does not move
    // the relative paths of a running command. A relative directory from the caller is itself
    // taken from the process's directory.
    if (!workingDirectory_) {
        std::error_code error;
        fs::path directory = givenDirectory_.empty() ? fs::current_path(error) : givenDirectory_;
        if (!directory.is_absolute()) {
            directory = fs::absolute(directory, error);
        }
        workingDirectory_ = std::move(directory);
    }
    return *workingDirectory_;
}

fs::path CommandContext::resolve(const std::string& path) const {
    fs::path given(path);
    if (given.is_absolute()) {
        return given; // moved out, not copied
    }
    // With the working directory "/work", "sub/a.lzh" becomes "/work/sub/a.lzh". The parts are
    // only joined: ".." stays in the path as given.
    return workingDirectory() / given;
}

OpenedArchive openArchiveForCommand(Session& session, const fs::path& path,
                                    const struct stat* known) {
    // No index limit is passed here, unlike in openArchiveWithinBudget(), so the size of the
    // archive does not make this turn it down.
    return session.keptNames().namesFor(
        Archive::open(path, {.kept = &session.keptArchives(), .known = known}));
}

std::optional<OpenedArchive> openArchiveWithinBudget(Session& session, const fs::path& path,
                                                     const struct stat& known) {
    auto archive = Archive::open(path, {.kept = &session.keptArchives(),
                                        .indexLimit = session.indexMemberBudget(),
                                        .known = &known});
    // The open gives null once the archive has more members than the limit. This must be tested
    // before namesFor(), which needs an archive to work on.
    if (!archive) {
        return std::nullopt;
    }
    return session.keptNames().namesFor(std::move(archive));
}

bool readsMemberByMember(const CommandContext& context) {
    return context.line.names.empty() &&
           !context.session.keptArchives().index(context.archivePath());
}

// Without names the whole archive is opened and indexed. With names the index is held to the
// session's budget, and beyond it only members that the names can reach are kept.
SelectedMembers selectForCommand(const CommandContext& context) {
    const fs::path path = context.archivePath();
    const std::vector<std::string>& names = context.line.names;
    const bool wholePath = context.line.switches.wholePath;
    SelectedMembers selected;
    Session& session = context.session;
    if (names.empty()) {
        selected.opened = openArchiveForCommand(session, path);
    } else {
        // Takes the same names and wholePath as selectMembers() below. The two must agree, since a
        // member dropped here can no longer be selected there.
        const SelectionFilter reachable(names, wholePath);
        auto archive = Archive::open(
            path, {.kept = &session.keptArchives(),
                   .indexLimit = session.indexMemberBudget(),
                   .keepBeyond = [&](const Member& member) { return reachable(member.path); }});
        if (!archive->partial()) {
            selected.opened = session.keptNames().namesFor(std::move(archive));
        } else {
            // A partial index holds what this command's names need, so its name table is built for
            // this command alone and not put into the session's keptNames(). A later command with
            // other names would miss members in it.
            selected.opened = {archive, std::make_shared<const MemberIndex>(archive->memberList())};
        }
    }
    selected.selection = selectMembers(*selected.opened.names, names, wholePath);
    return selected;
}

std::optional<ArchiveLock> lockForChange(const CommandContext& context, CommandReport& report) {
    const fs::path path = context.archivePath();
    ArchiveLock::KeepWaiting keepWaiting;
    if (context.hooks.waitForArchive) {
        // Captures the local path by reference, so the callback is good only while this function
        // runs.
        keepWaiting = [&](bool first) { return context.hooks.waitForArchive(path, first); };
    }
    std::optional<ArchiveLock> lock;
    if (DeferredDurability* deferred = context.session.deferred()) {
        if (deferred->locks(path)) {
            lock.emplace(ArchiveLock::heldElsewhere());
            return lock;
        }
        commitDeferred(context.session, true); // another archive's: finished with
    }
    lock.emplace(path, keepWaiting);
    // Tested before waited(): when the wait was given up the command ends here with status 2, and
    // runCommand() takes the first line of errors as the reason.
    if (!lock->held()) {
        report.status = 2;
        report.errors = path.string() + ": " + std::string(changeInProgress) + "\n";
        return std::nullopt;
    }
    if (lock->waited()) {
        context.session.forgetKeptArchives();
    }
    return lock;
}

namespace {

// Gives the counter itself, for done() to raise. NotNewer shares the counter of Skipped, and a
// kind without a case of its own falls through to failed.
std::size_t& countOf(CommandCounts& counts, MemberOutcome::Kind kind) {
    switch (kind) {
    case MemberOutcome::Kind::Extracted:
        return counts.extracted;
    case MemberOutcome::Kind::Skipped:
    case MemberOutcome::Kind::NotNewer:
        return counts.skipped;
    case MemberOutcome::Kind::Added:
        return counts.added;
    case MemberOutcome::Kind::Replaced:
        return counts.replaced;
    case MemberOutcome::Kind::Deleted:
        return counts.deleted;
    case MemberOutcome::Kind::Tested:
        return counts.tested;
    case MemberOutcome::Kind::Failed:
        break;
    }
    return counts.failed;
}

} // namespace

// Status 1 means that the command ran but something in it failed; the maximum keeps a 2 that is
// already set. The failure is added to members even when an output hook takes the lines, unlike
// the outcomes that reportDone() records.
void CommandReport::fail(std::string path, std::string reason) {
    MemberOutcome outcome{MemberOutcome::Kind::Failed, std::move(path), std::move(reason)};
    errors += outcome.failureLine() + "\n";
    status = std::max(status, 1);
    ++counts.failed;
    members.push_back(std::move(outcome));
}

void CommandReport::failLine(const std::string& line) {
    // The path is what comes before the first ": " (a path that holds one
    // is cut there; the line stays as it was).
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) {
        fail({}, line);
    } else {
        // "a.txt: bad data" gives the path "a.txt" and the reason "bad data"; the 2 steps over the
        // colon and the blank.
        fail(line.substr(0, colon), line.substr(colon + 2));
    }
}

// Leaves status and errors alone, so failures have to go through fail() instead. The count is
// raised even when the outcome itself is not kept.
void CommandReport::done(MemberOutcome::Kind kind, std::string path, std::string reason,
                         bool keep) {
    ++countOf(counts, kind);
    if (keep) {
        members.push_back({kind, std::move(path), std::move(reason)});
    }
}

// Call it only while the lock is held, since the request states that it is. It points into the
// session, which must outlive it; deferred is null when flushes are not deferred.
UpdateRequest changeRequest(const CommandContext& context) {
    Session& session = context.session;
    UpdateRequest request;
    request.locked = true;
    request.indexMemberLimit = session.indexMemberBudget();
    request.kept = &session.keptArchives();
    request.prefetched = &session.prefetched();
    request.deferred = session.deferred();
    return request;
}

void commitDeferred(Session& session, bool release) {
    DeferredDurability* deferred = session.deferred();
    if (!deferred) {
        return;
    }
    try {
        if (release) {
            deferred->release();
        } else {
            deferred->commitHeld();
        }
    } catch (const std::system_error& e) {
        // executeCommand() catches ArchiveError and filesystem_error but not a plain system_error,
        // which would otherwise leave it uncaught.
        throw ArchiveError("cannot commit the members added: " + e.code().message());
    }
}

void keepDeferredLock(const CommandContext& context, const std::filesystem::path& archive,
                      std::optional<ArchiveLock>& lock) {
    // Without deferred flushes nothing happens and the lock stays with the caller.
    if (DeferredDurability* deferred = context.session.deferred()) {
        deferred->keepLock(archive, lock);
    }
}

void reportLine(const CommandContext& context, CommandReport& report, const std::string& line) {
    if (context.hooks.output) {
        context.hooks.output(line);
    } else {
        report.output += line;
    }
}

void reportDone(const CommandContext& context, CommandReport& report, const std::string& line,
                MemberOutcome::Kind kind, const std::string& path, std::string reason) {
    reportLine(context, report, line);
    report.done(kind, path, std::move(reason), !context.hooks.output);
}

void reportArchiveProblems(const Archive& archive, CommandReport& report) {
    reportArchiveProblems(archive.problems(), report);
}

// Run this after the members' own failures are in the report, because repeats are found by
// searching its errors. For "offset 120: a.txt: cut off" the text sought is "a.txt: cut off" and a
// line end; if it is there, the problem is left out.
void reportArchiveProblems(const std::vector<std::string>& problems, CommandReport& report) {
    for (const std::string& problem : problems) {
        // "offset N: name: why" repeats a member's own failure when the
        // member's data were cut off.
        const std::size_t colon = problem.find(": ");
        const std::string told = colon == std::string::npos ? problem : problem.substr(colon + 2);
        if (report.errors.find(told + "\n") == std::string::npos) {
            report.fail({}, "archive damaged: " + problem);
        }
    }
}

CommandReport executeCommand(Session& session, std::string_view commandText,
                             const fs::path& workingDirectory, const CommandHooks& hooks) {
    CommandReport report;
    try {
        const CommandLine line = parseCommandLine(commandText);
        const CommandContext context(session, line, workingDirectory, hooks);
        // Additions are left out here because lockForChange() decides for them: appends to the
        // same archive can go on under the lock already held, and only a change of another archive
        // commits first.
        if (line.command != 'a' && line.command != 'u') {
            // Reads and deletions see every member added before, committed.
            commitDeferred(session, true);
        }
        switch (line.command) {
        case 'l':
        case 'v':
            return runList(context);
        case 't':
            return runTest(context);
        case 'e':
        case 'x':
            return runExtract(context);
        case 'a':
        case 'u':
            return runAdd(context);
        case 'd':
            return runDelete(context);
        default:
            break;
        }
        report.errors = "unknown command\n";
    } catch (const CommandLineError& error) {
        report.errors = std::string("bad command: ") + error.what() + "\n";
    } catch (const ArchiveError& error) {
        report.errors = std::string(error.what()) + "\n";
    } catch (const MemberError& error) {
        report.errors = std::string(error.what()) + "\n";
    } catch (const fs::filesystem_error& error) {
        report.errors = std::string(error.what()) + "\n";
    } catch (const std::bad_alloc&) {
        report.errors = "out of memory\n";
    }
    // Reached from each handler above and from an unknown letter, but not after a run function
    // returned, as that report goes straight to the caller. When a run function throws, its own
    // partial report is lost and only the error text remains.
    report.status = 2;
    return report;
}

} // namespace kiri::lha
