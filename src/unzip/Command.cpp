/*
 * Turns a command, given as text or as tokens, into a listing or an extraction and answers with a
 * CommandResult. The text is tokenized, the tokens are sorted into switches and operands, and then
 * either listArchive or extractMembers does the work. Both hold the session's run mutex from
 * before they fetch the kept archive until they return, since another command could replace that
 * archive under their reference. A MemberError fails one member with status 1 and the extraction
 * goes on, while an ArchiveError ends the command with status 2.
 */
#include "unzip/Command.h"

#include "unzip/CommandLine.h"
#include "unzip/Error.h"
#include "unzip/KeptArchive.h"
#include "unzip/PathRules.h"
#include "unzip/Session.h"
#include "unzip/TargetDirectory.h"
#include "unzip/ZipArchive.h"
#include "unzip/ZipListing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace kiri::unzip {

namespace {

// write() may take fewer bytes than it was offered, so the loop goes on from where it stopped: of
// 100 bytes with 60 taken, the next call offers the last 40.
void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        // A signal came before anything was written; the same bytes are offered again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw MemberError(std::string("cannot write: ") + std::strerror(errno));
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// The size in the directory is checked first, so that an overlong text is refused before it is
// unpacked. Exactly 4096 bytes still pass.
std::string readLinkText(const ZipArchive& archive, std::size_t index) {
    constexpr std::uint64_t longestLink = 4096;
    if (archive.members()[index].size > longestLink) {
        throw MemberError("symbolic link text too long");
    }
    std::string text;
    archive.read(index, [&](const char* data, std::size_t size) { text.append(data, size); });
    // The system takes a link's target as a zero-terminated string: the link made would end at the
    // zero byte and differ from the text that was checked and reported.
    if (text.find('\0') != std::string::npos) {
        throw MemberError("symbolic link text holds a zero byte");
    }
    return text;
}

// Permission bits for a new file: the low nine bits of the Unix mode, so 0104755 gives 0755
// without its set-id bit. Where these are zero, as for a member without a Unix mode, the result is
// 0666, or 0444 when such a member has the read-only attribute.
std::uint32_t fileMode(const Member& member) {
    std::uint32_t mode = member.unixMode() & 0777;
    if (mode == 0) {
        mode = 0666;
        // DOS read-only attribute.
        if (!member.hasUnixMode() && (member.externalAttributes & 0x01)) {
            mode = 0444;
        }
    }
    return mode;
}

// The report line of one member and what it was.
struct Extracted {
    // The whole report text with its newline; when it is empty, extractMembers records no outcome
    // either.
    std::string line;
    MemberOutcome::Kind kind = MemberOutcome::Kind::Extracted;
    std::string reason;
};

Extracted extractedLine(std::string line) {
    return {std::move(line), MemberOutcome::Kind::Extracted, {}};
}

// A file in the way without -o is left alone; like kiri-lha's skipped
// members this is no failure.
Extracted leftAlone(const std::filesystem::path& destination) {
    return {"    skipped: " + destination.string() + " (exists; -o replaces it)\n",
            MemberOutcome::Kind::Skipped, "exists; -o replaces it"};
}

// Extracts one member; returns its line for the report, empty when there is
// nothing to tell. Throws MemberError.
Extracted extractOne(const ZipArchive& archive, std::size_t index, const TargetDirectory& target,
                     const ExtractRequest& request) {
    const Member& member = archive.members()[index];
    std::vector<std::string> directory;
    std::string name;
    // Without paths a directory has nothing to give, so it is left out of the report as well.
    if (request.junkPaths) {
        if (member.isDirectory()) {
            return {};
        }
        name = safeFileName(member.path);
    } else {
        directory = safeComponents(member.path);
        // With no component left, a directory needs no creating, but a file has no name to be
        // written under and fails.
        if (directory.empty()) {
            if (member.isDirectory()) {
                return {};
            }
            throw MemberError("no usable file name");
        }
        if (member.isDirectory()) {
            // Called for its effect; the descriptor it returns is not needed here.
            target.directoryFor(directory);
            std::filesystem::path created = target.path();
            for (const auto& component : directory) {
                created /= component;
            }
            return extractedLine("   creating: " + created.string() + "/\n");
        }
        // The last component is the file's name and the rest its parent: a, b, c.txt becomes the
        // directory a, b and the name c.txt.
        name = directory.back();
        directory.pop_back();
    }
    // This path serves the report only; the writing goes through the parent's descriptor and the
    // bare name.
    std::filesystem::path destination = target.path();
    for (const auto& component : directory) {
        destination /= component;
    }
    destination /= name;

    // With -j the component list is still empty, which asks for the target directory itself.
    const int parent = target.directoryFor(directory);
    if (member.isSymlink()) {
        std::string link = readLinkText(archive, index);
        // A relative link is resolved from the directory it lies in, so that directory decides:
        // from a/b the text ../x leads to a/x, but from the target itself it leads outside.
        if (!linkStaysInside(directory, link)) {
            throw MemberError("symbolic link to " + link + " points outside the target, refused");
        }
        const bool made = target.writeSymlink(parent, name, link, request.overwrite);
        target.forgetDirectory(); // later paths through the new link are walked anew
        if (!made) {
            return leftAlone(destination);
        }
        return extractedLine("    linking: " + destination.string() + " -> " + link + "\n");
    }
    // Each block that archive.read delivers goes straight to the file, so nothing here gathers the
    // whole member in memory.
    bool written = target.writeFile(
        parent, name,
        [&](int fd) {
            archive.read(index,
                         [&](const char* data, std::size_t size) { writeAll(fd, data, size); });
        },
        fileMode(member), member.modified, request.overwrite);
    if (!written) {
        return leftAlone(destination);
    }
    return extractedLine(" extracting: " + destination.string() + "\n");
}

// Gives extracted directory members their permissions and times once their
// contents are written, deepest first: writing into a directory changes its
// time, and a read-only one would have refused its contents.
void finishDirectories(const ZipArchive& archive, const TargetDirectory& target,
                       const std::vector<std::size_t>& indices) {
    // The members are held by pointer, which works because the archive is neither changed nor
    // replaced during this pass.
    std::vector<std::pair<std::vector<std::string>, const Member*>> directories;
    for (const std::size_t index : indices) {
        const Member& member = archive.members()[index];
        try {
            auto components = safeComponents(member.path);
            // No components means the target directory itself, whose mode and time are left as
            // they are.
            if (!components.empty()) {
                directories.emplace_back(std::move(components), &member);
            }
        } catch (const MemberError&) {
        }
    }
    // The longer component list goes first, so a/b is done before a, whose new mode might bar the
    // way to a/b. Equal depths keep their extraction order: when two members give the same
    // directory, the later one's values stand.
    std::stable_sort(directories.begin(), directories.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [components, member] : directories) {
        // A directory that cannot be opened is passed over, and the others still get their values.
        try {
            UniqueFd directory = target.openDirectory(components);
            // Access and modification time are both set, to the whole second.
            const timespec times[2] = {{member->modified, 0}, {member->modified, 0}};
            futimens(directory.get(), times);
            // Zero bits, as for a member without a Unix mode, leave the directory the mode it was
            // created with.
            if (const std::uint32_t mode = member->unixMode() & 0777) {
                fchmod(directory.get(), mode); // never set-id or sticky bits
            }
        } catch (const MemberError&) {
        }
    }
}

// For a command that fails as a whole, before any member is touched.
CommandResult commandError(const std::string& reason) {
    return {2, reason + "\n", 0, {}, reason};
}

void failMember(CommandResult& result, const std::string& name, const std::string& reason) {
    MemberOutcome outcome{MemberOutcome::Kind::Failed, name, reason};
    // The line is made before the outcome is moved into the list, which leaves `outcome` unusable.
    result.output += outcome.failureLine() + "\n";
    result.status = 1;
    result.members.push_back(std::move(outcome));
}

// With the base /work, a.zip becomes /work/a.zip and /tmp/a.zip stays as it is; an empty base
// changes nothing.
std::filesystem::path resolved(const std::string& path, const std::filesystem::path& base) {
    std::filesystem::path p(path);
    return p.is_relative() && !base.empty() ? base / p : p;
}

} // namespace

CommandResult listArchive(Session& session, const std::filesystem::path& archivePath,
                          ListingStyle style) {
    std::lock_guard lock(session.runMutex());
    try {
        const ZipArchive& archive = session.keptArchive().at(archivePath);
        return {0,
                style == ListingStyle::Verbose ? verboseListing(archive.members())
                                               : readableListing(archive.members()),
                archive.members().size(),
                {},
                {}};
    } catch (const ArchiveError& error) {
        return commandError(archivePath.string() + ": " + error.what());
    }
}

CommandResult extractMembers(Session& session, const ExtractRequest& request) {
    std::lock_guard lock(session.runMutex());
    CommandResult result;
    try {
        // A named command may get an archive that holds just those members, so the indices used
        // below are good for this archive object only.
        const ZipArchive& archive = request.names.empty()
                                        ? session.keptArchive().at(request.archive)
                                        : session.keptArchive().at(request.archive, request.names);
        TargetDirectory target(request.target.empty() ? std::filesystem::path(".")
                                                      : request.target);
        std::vector<std::size_t> directories;
        // `shownName` is what a failure is reported under, for a named member the name as the
        // command gave it; other outcomes carry the member's own path.
        auto extract = [&](std::size_t index, const std::string& shownName) {
            try {
                Extracted done = extractOne(archive, index, target, request);
                if (!done.line.empty()) {
                    result.output += done.line;
                    result.members.push_back(
                        {done.kind, archive.members()[index].path, std::move(done.reason)});
                }
                // Reached only when extractOne did not throw, so a directory that failed is not
                // finished later; with -j none was made.
                if (!request.junkPaths && archive.members()[index].isDirectory()) {
                    directories.push_back(index);
                }
            } catch (const MemberError& error) {
                failMember(result, shownName, error.what());
            }
        };
        if (request.names.empty()) {
            // Of members listed under one name only the first is extracted.
            std::unordered_set<std::string_view> seen;
            for (std::size_t i = 0; i < archive.members().size(); ++i) {
                const std::string& path = archive.members()[i].path;
                // The set holds views of the member paths, not copies, which is good as long as
                // the member list stays unchanged. Paths are compared exactly, so a and a/ count
                // as two names.
                if (!seen.insert(path).second) {
                    result.output +=
                        "    skipped: " + path + " (an earlier member has this name)\n";
                    result.members.push_back(
                        {MemberOutcome::Kind::Skipped, path, "an earlier member has this name"});
                    continue;
                }
                extract(i, path);
            }
        }
        // Names are taken in the order given. One given twice is extracted twice, and without -o
        // the second turn finds the first copy in the way and is reported as skipped.
        for (const auto& name : request.names) {
            auto index = archive.find(name);
            if (!index) {
                failMember(result, name, "no such member");
                continue;
            }
            extract(*index, name);
        }
        // Failed members do not keep this pass from running; an ArchiveError thrown above does.
        finishDirectories(archive, target, directories);
    } catch (const ArchiveError& error) {
        // The line is appended, so the output and outcomes of members handled before the error
        // stay in the result.
        result.reason = request.archive.string() + ": " + error.what();
        result.output += result.reason + "\n";
        result.status = 2;
    }
    return result;
}

CommandResult runCommand(Session& session, std::string_view commandText,
                         const std::filesystem::path& workingDirectory) {
    return runTokens(session, tokenize(commandText), workingDirectory);
}

// Operands get their meaning only after the loop, by position: archive, target, member names.
// Switches may therefore stand anywhere: "-x a.zip out" and "a.zip out -x" are the same command.
CommandResult runTokens(Session& session, const std::vector<Token>& tokens,
                        const std::filesystem::path& workingDirectory) {
    bool list = false, extract = false, verbose = false;
    ExtractRequest request;
    std::vector<std::string> operands;
    for (const Token& token : tokens) {
        if (!token.isSwitch) {
            operands.push_back(token.text);
            continue;
        }
        // The whole text must match, so a digit makes it another switch: -x1 arrives as x1 and is
        // unknown.
        if (token.text == "l") {
            list = true;
        } else if (token.text == "x") {
            extract = true;
        } else if (token.text == "v") {
            verbose = true;
        } else if (token.text == "o") {
            request.overwrite = true;
        } else if (token.text == "j") {
            request.junkPaths = true;
        } else {
            return commandError("unknown switch -" + token.text);
        }
    }
    // Equal means that both were given or neither.
    if (list == extract) {
        return commandError("give either -l (list) or -x (extract)");
    }
    if (operands.empty()) {
        return commandError("no archive given");
    }
    std::filesystem::path archive = resolved(operands[0], workingDirectory);
    if (list) {
        if (operands.size() > 1) {
            return commandError("a listing takes the archive alone");
        }
        return listArchive(session, archive,
                           verbose ? ListingStyle::Verbose : ListingStyle::Readable);
    }
    if (operands.size() < 2) {
        return commandError("no target directory given");
    }
    request.archive = archive;
    request.target = resolved(operands[1], workingDirectory);
    // The count checked above makes begin() + 2 valid. With exactly two operands the list is
    // empty, which extractMembers takes as every member.
    request.names.assign(operands.begin() + 2, operands.end());
    return extractMembers(session, request);
}

std::string_view libraryVersion() {
    return KIRI_VERSION;
}

} // namespace kiri::unzip
