// kiri-lha: the LZH library's commands on the terminal. The arguments are
// joined into one command text (quoted where needed) and run by the same
// interpreter the application uses.

#include "OverwritePrompt.h"
#include "ProgressBar.h"
#include "lha/CommandInterpreter.h"
#include "lha/CommandLine.h"
#include "lha/CommandRunner.h"
#include "lha/Error.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#ifndef KIRI_VERSION
#define KIRI_VERSION "dev"
#endif

namespace {

constexpr std::string_view usageText =
    R"(Usage: kiri-lha COMMAND [SWITCHES] ARCHIVE [TARGET/] [NAMES...]

Lists, tests, extracts and creates LZH (.lzh, .lha) archives.

Commands:
  l   list the members
  v   list the members with details (header level, OS, owner, link target)
  t   test the members: decode them and check their CRCs
  e   extract the members into TARGET/ (default: the current directory)
  x   extract the members with their directories
  a   add files; a member of the same name is replaced
  u   add files that are new, or newer than their member
  d   delete the named members

Switches (may be combined: -x1m1 is -x1 -m1, -r2x is -r2 -x):
  -p         match NAMES against the members' whole paths
  -x, -x1    e: recreate the members' directories below TARGET/;
             a/u: store each path as given (without a leading "/")
  -x0        e/x: put every file directly into TARGET/; a/u: store base names
  -c1        overwrite files in the way without asking or comparing dates
  -m0        leave files in the way alone (the member is skipped)
  -m1        overwrite a file in the way only when the member is newer
  -m2        extract under a free name NAME(1).EXT, NAME(2).EXT, ...
  -r0        a/u: do not descend into directories (the default)
  -r2        a/u: descend into directories
  -o5, -o6, -o7   method for new members: -lh5- (default), -lh6-, -lh7-
  -h0, -h1, -h2   header level for new members (default 2)
  --no-wait  a/u/d: fail at once (status 2) when another change of the
             archive is in progress, instead of waiting for it to finish
  --         end of the switches

Switches come before ARCHIVE; ARCHIVE, TARGET/ and NAMES are taken as typed
(an argument after the archive is never a switch). A target directory is the
argument after the archive that ends in "/". NAMES may use the wildcards
* and ? ("*.*" is every name); without -p a name without a directory part
matches a member of that name in any directory. A name is first compared
exactly, then without regard to case. With no NAMES, e/x/t/l take every
member and a/u take every file of the current directory (and below with -r2;
without -x the paths below it are kept too, so that nothing collides).

When a file is in the way of an extraction and no switch decides, kiri-lha
asks on the terminal: [y]es, [n]o, [a]ll, [q]uit. When standard input is
not a terminal it leaves the file alone and says so.

New names are stored in code page 932 (Shift-JIS) when every character has
a code there, in UTF-8 otherwise; names are shown in UTF-8.

Changes of one archive (a, u, d) run one after the other: a change that
finds another one at work on its archive waits for it to finish (and says
so on a terminal), then works on the archive as the other one left it.

Exit status:
  0  success (members skipped because a file was in the way count as done)
  1  some members failed, a named member or file was not found, the run
     was stopped with [q]uit, or l/v listed a damaged archive (what could
     be read is listed, the damage is told on standard error)
  2  the command could not run: bad syntax, not an LZH archive, unreadable,
     or (with --no-wait) another change of the archive in progress

Options:
  --help     show this text
  --version  show the version
)";

volatile std::sig_atomic_t interruptedBy = 0;

void onInterrupt(int signal) {
    interruptedBy = signal;
}

// Ctrl-C, a closed terminal or a kill lets the library finish what it is
// writing and undo it (an append is cut off again, a rewrite's new file is
// removed) instead of leaving half a member behind; a second signal ends the
// program at once.
void catchInterrupts() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

bool isSwitch(const std::string& argument) {
    return argument.size() > 1 && argument[0] == '-';
}

constexpr std::string_view noWaitSwitch = "--no-wait";

// Takes --no-wait out of the arguments before the archive (before the
// command too); true when it was there.
bool takeNoWait(std::vector<std::string>& arguments) {
    bool found = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == noWaitSwitch) {
            arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i--));
            found = true;
        } else if (i > 0 && (!isSwitch(arguments[i]) || arguments[i] == "--")) {
            break; // the archive, or the end of the switches
        }
    }
    return found;
}

// Builds the interpreter's command text from the arguments: the command and
// the switches as they are, every other word quoted where needed.
bool buildCommandText(const std::vector<std::string>& arguments, std::string& text,
                      std::string& error) {
    text = arguments[0];
    std::size_t i = 1;
    for (; i < arguments.size() && isSwitch(arguments[i]); ++i) {
        if (arguments[i] == "--") {
            ++i;
            break;
        }
        if (arguments[i].find_first_of(" \t\"") != std::string::npos) {
            error = "bad switch \"" + arguments[i] + "\"";
            return false;
        }
        text += " " + arguments[i];
    }
    for (; i < arguments.size(); ++i) {
        text += " " + kiri::lha::quoteForCommand(arguments[i]);
    }
    return true;
}

bool mentionsSkipped(const std::string& output) {
    return output.starts_with("skipped ") || output.find("\nskipped ") != std::string::npos;
}

// Whether the command extracts and no switch (-c1, -m0, -m1, -m2) says what
// to do with files in the way, so that on a terminal it would have asked.
bool wouldAskOverwrite(const std::string& command) {
    try {
        const kiri::lha::CommandLine line = kiri::lha::parseCommandLine(command);
        const kiri::lha::CommandSwitches& switches = line.switches;
        return (line.command == 'e' || line.command == 'x') && !switches.overwriteAlways &&
               switches.conflict == kiri::lha::ConflictSwitch::None;
    } catch (const std::exception&) {
        return false;
    }
}

// For "x a.lzh out": the directory was taken for a member name because a
// target directory ends in "/". Returns the hint to print, or nothing.
std::string targetHint(const std::string& command, const std::string& errors) {
    try {
        const kiri::lha::CommandLine line = kiri::lha::parseCommandLine(command);
        if ((line.command != 'e' && line.command != 'x') || line.targetDirectory ||
            line.names.empty()) {
            return {};
        }
        const std::string& first = line.names.front();
        std::error_code error;
        if (!std::filesystem::is_directory(first, error) ||
            errors.find(first + ": no such member") == std::string::npos) {
            return {};
        }
        return "kiri-lha: " + first + " is a directory; as the target it is written " + first +
               "/\n";
    } catch (const std::exception&) {
        return {};
    }
}

// The archive argument as typed, for the lines that name it.
std::string archiveArgument(const std::string& command) {
    try {
        return kiri::lha::parseCommandLine(command).archive;
    } catch (const std::exception&) {
        return {};
    }
}

void writeText(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char** argv) {
    // A file-size limit makes a write fail with EFBIG, which is reported and
    // undone like a full disk, instead of killing the program mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool noWait = takeNoWait(arguments);
    if (arguments.empty()) {
        writeText(stderr, std::string(usageText));
        return 2;
    }
    if (arguments[0] == "--help" || arguments[0] == "-h") {
        writeText(stdout, std::string(usageText));
        return 0;
    }
    if (arguments[0] == "--version") {
        writeText(stdout, std::string("kiri-lha ") + KIRI_VERSION + " (LZH library " +
                              std::string(kiri::lha::libraryVersion()) + ")\n");
        return 0;
    }
    std::string command;
    std::string error;
    if (!buildCommandText(arguments, command, error)) {
        writeText(stderr, "kiri-lha: " + error + "\n");
        return 2;
    }

    const bool interactive = isatty(STDIN_FILENO) != 0;
    kiri::cli::ProgressBar progress(STDERR_FILENO);
    kiri::cli::OverwritePrompt prompt(stdin, stderr);
    kiri::lha::CommandHooks hooks;
    if (interactive) {
        hooks.askOverwrite = [&](const std::filesystem::path& existing) {
            progress.clear();
            return prompt.ask(existing);
        };
    }
    const bool showProgress = isatty(STDERR_FILENO) != 0;
    hooks.progress = [&](std::uint64_t done, std::uint64_t total, const std::string& name) {
        if (interruptedBy != 0) {
            throw kiri::lha::ArchiveError("interrupted");
        }
        if (showProgress) {
            progress.update(done, total, name);
        }
    };
    // Another change of the archive at work: wait for it (saying so once on a
    // terminal) unless --no-wait; Ctrl-C ends the wait.
    hooks.waitForArchive = [&](const std::filesystem::path& archive, bool first) {
        if (interruptedBy != 0) {
            throw kiri::lha::ArchiveError("interrupted");
        }
        if (noWait) {
            return false;
        }
        if (first && showProgress) {
            progress.clear();
            writeText(stderr, "kiri-lha: waiting for another change of " + archive.string() +
                                  " to finish...\n");
        }
        return true;
    };
    // A long listing and the lines of t, e and x are printed as they are
    // written rather than held whole.
    bool skippedSome = false;
    hooks.output = [&](std::string_view piece) {
        progress.clear();
        skippedSome = skippedSome || piece.starts_with("skipped ");
        std::fwrite(piece.data(), 1, piece.size(), stdout);
    };
    catchInterrupts();

    // One command a process: the session keeps nothing for a next one.
    kiri::lha::Session session;
    const kiri::lha::CommandReport report = kiri::lha::executeCommand(session, command, {}, hooks);
    progress.clear();
    writeText(stdout, report.output);
    if (!report.errors.empty()) {
        std::string errors;
        std::size_t start = 0;
        while (start < report.errors.size()) {
            const std::size_t end = report.errors.find('\n', start);
            errors += "kiri-lha: " + report.errors.substr(start, end - start) + "\n";
            start = end == std::string::npos ? report.errors.size() : end + 1;
        }
        writeText(stderr, errors + targetHint(command, report.errors));
    }
    // A listing of a damaged archive lists what could be read; the damage
    // makes the run one that did not wholly succeed.
    int status = report.status;
    if (!report.warnings.empty()) {
        const std::string archive = archiveArgument(command);
        std::string warnings;
        for (const std::string& warning : report.warnings) {
            warnings += "kiri-lha: " + archive + ": " + warning + "\n";
        }
        writeText(stderr, warnings);
        status = std::max(status, 1);
    }
    if (!interactive && (skippedSome || mentionsSkipped(report.output)) &&
        wouldAskOverwrite(command)) {
        writeText(stderr, "kiri-lha: standard input is not a terminal, so files in the way were "
                          "left alone (-c1 overwrites them, -m1 when older, -m2 renames)\n");
    }
    return status;
}
