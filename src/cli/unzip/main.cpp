// kiri-unzip: the ZIP module's commands on a terminal.

#include "unzip/Command.h"
#include "unzip/CommandLine.h"
#include "unzip/Session.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Goes to standard output when asked for, and to standard error with status 2 when the arguments
// do not fit.
constexpr const char* usage = R"(Usage:
  kiri-unzip l ARCHIVE                 list the members
  kiri-unzip x [-o] ARCHIVE [TARGET/]  extract every member with its directories
                                       (-o: replace existing files)
  kiri-unzip -lv ARCHIVE               list in the layout the kiri window reads
  kiri-unzip -xv -o -j ARCHIVE TARGET/ NAME...
                                       extract the named members into TARGET/,
                                       overwriting, without their directories
  kiri-unzip --help | --version

Member names are shown and written in UTF-8, whatever the archive used:
UTF-8, Japanese Windows code page 932, or DOS code page 437.
Exit status: 0 success, 1 some members failed, 2 the command could not run.
)";

// Success text to standard output; the failure lines, and everything of a
// command that could not run, to standard error under the program's name.
int report(const kiri::unzip::CommandResult& result) {
    std::size_t pos = 0;
    while (pos < result.output.size()) {
        std::size_t end = result.output.find('\n', pos);
        // `end` moves past the newline, so a line keeps its own and the writes below add none:
        // "a\nb" gives "a\n", then "b". A last line without one runs to the end of the text.
        end = end == std::string::npos ? result.output.size() : end + 1;
        std::string_view line(result.output.data() + pos, end - pos);
        pos = end;
        constexpr std::string_view failure = "error: ";
        // Tested before the status, so a failed member goes to standard error even when others
        // succeeded. The program's name replaces the prefix: "error: a.txt" becomes "kiri-unzip:
        // a.txt".
        if (line.starts_with(failure)) {
            std::cerr << "kiri-unzip: " << line.substr(failure.size());
        } else if (result.status == 2) {
            std::cerr << "kiri-unzip: " << line;
        } else {
            std::cout << line;
        }
    }
    return result.status;
}

// Takes -o out wherever it stands, before or after the archive; what remains is read by position.
int extractAll(kiri::unzip::Session& session, const std::vector<std::string>& arguments) {
    kiri::unzip::ExtractRequest request;
    std::vector<std::string> operands;
    for (const auto& argument : arguments) {
        if (argument == "-o") {
            request.overwrite = true;
        } else {
            operands.push_back(argument);
        }
    }
    if (operands.empty() || operands.size() > 2) {
        std::cerr << usage;
        return 2;
    }
    request.archive = operands[0];
    // The second operand is the target by its place alone, with no check for a final slash;
    // without it the members go to the current directory.
    request.target = operands.size() == 2 ? operands[1] : ".";
    return report(kiri::unzip::extractMembers(session, request));
}

int run(kiri::unzip::Session& session, const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        std::cerr << usage;
        return 2;
    }
    const std::string& command = arguments.front();
    // Help and version come before the general "-" case below, which would otherwise send them to
    // runTokens().
    if (command == "--help" || command == "-h") {
        std::cout << usage;
        return 0;
    }
    if (command == "--version") {
        std::cout << "kiri-unzip " << KIRI_VERSION << " (ZIP module "
                  << kiri::unzip::moduleVersionNumber << ")\n";
        return 0;
    }
    std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (command == "l") {
        if (rest.size() != 1) {
            std::cerr << usage;
            return 2;
        }
        return report(
            kiri::unzip::listArchive(session, rest[0], kiri::unzip::ListingStyle::Readable));
    }
    if (command == "x") {
        return extractAll(session, rest);
    }
    // The whole list is passed on, not `rest`, because the first argument is itself one of the
    // switches to be read.
    if (command.starts_with("-")) {
        return report(kiri::unzip::runTokens(session, kiri::unzip::tokensFromArguments(arguments)));
    }
    std::cerr << "kiri-unzip: unknown command " << command << "\n" << usage;
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    // A file-size limit makes a write fail with EFBIG, which is reported and
    // cleaned up like a full disk, instead of killing the program mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    // The session is built inside the try, so that an exception from its constructor also ends in
    // a message and status 2, the usage text's code for a command that could not run.
    try {
        kiri::unzip::Session session;
        // Starting at argv + 1 leaves out the program's name, so run() finds the command at the
        // front.
        return run(session, std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        std::cerr << "kiri-unzip: " << error.what() << "\n";
        return 2;
    }
}
