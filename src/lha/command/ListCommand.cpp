#include "lha/Archive.h"
#include "lha/Error.h"
#include "lha/codec/UsableCores.h"
#include "lha/command/Commands.h"
#include "lha/command/ListingWriter.h"
#include "lha/command/MemberSelector.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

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

// How many parts to write the lines of `count` members in at once: one for
// a small archive, where a thread costs more than it saves.
std::size_t partsFor(std::size_t count) {
    constexpr std::size_t membersPerPart = 4096;
    static const std::size_t threads = std::clamp(usableCores(), 1u, 8u);
    return std::clamp<std::size_t>(count / membersPerPart, 1, threads);
}

// Where each member's header begins, stepping by the size fields alone
// where they can be read (the parts judge each member when they read it),
// and judging the header the usual way where they cannot.
struct SteppedMembers {
    std::vector<std::uint64_t> offsets;
    // Where the walk ended: the end marker, the file's end or a damaged header.
    std::uint64_t end = 0;
    // The last member was stepped over by its size fields: reading it whole
    // must end at `end`.
    bool lastGuessed = false;
    std::vector<std::string> startProblems; // before the first member
    std::vector<std::string> problems;      // those and what ended the walk
};

SteppedMembers stepMembers(const Archive& archive) {
    SteppedMembers stepped;
    Archive::MemberWalk walk = archive.walk();
    stepped.startProblems = walk.problems();
    using Guess = Archive::MemberWalk::Guess;
    while (true) {
        const std::uint64_t at = walk.position();
        const Guess guess = walk.guessNext();
        if (guess == Guess::Ended || (guess == Guess::Unsure && !walk.skip())) {
            break;
        }
        stepped.offsets.push_back(at);
        stepped.lastGuessed = guess == Guess::Stepped;
    }
    stepped.end = walk.position();
    stepped.problems = walk.problems();
    return stepped;
}

// The member lines of members [from, to), read whole from their headers on.
struct ListedPart {
    std::string text;
    ListingWriter::Sums sums;
    // The first member whose header proves damaged, and the walk's problem:
    // the listing ends before it, as a walk judging every header would.
    std::optional<std::size_t> damagedAt;
    std::string problem;
    // A member did not end where the next one was stepped to.
    bool steppedAmiss = false;
    std::exception_ptr failure;
};

void listPart(const CommandContext& context, const Archive& archive, const ListingWriter& writer,
              const SteppedMembers& stepped, std::size_t from, std::size_t to, ListedPart& out) {
    const std::vector<std::uint64_t>& offsets = stepped.offsets;
    Archive::MemberWalk walk = archive.walkFrom(offsets[from]);
    out.text.reserve((to - from) * 100);
    ListingWriter::LastTime lastTime;
    Member shown;
    for (std::size_t i = from; i < to; ++i) {
        if (walk.position() != offsets[i]) {
            out.steppedAmiss = true;
            return;
        }
        const std::size_t problemsBefore = walk.problems().size();
        const Member* member = walk.next();
        if (!member) {
            if (walk.problems().size() == problemsBefore) {
                // No header where the first walk found one.
                throw ArchiveError(context.archivePath().string() + ": changed while being listed");
            }
            out.damagedAt = i;
            out.problem = walk.problems().back();
            return;
        }
        writer.appendMember(out.text, asListed(archive, *member, shown), out.sums, lastTime);
    }
    if (to == offsets.size() ? stepped.lastGuessed && walk.position() != stepped.end
                             : walk.position() != offsets[to]) {
        out.steppedAmiss = true;
    }
}

// The same listing collected whole, its member lines written in parts at
// once: a first walk steps from header to header, and each part then
// reads its own members from where it begins.
CommandReport listWalkingInParts(const CommandContext& context) {
    const auto archive = Archive::open(context.archivePath(), {.index = false});
    const SteppedMembers stepped = stepMembers(*archive);
    std::size_t count = stepped.offsets.size();
    const std::size_t parts = partsFor(count);
    const std::size_t perPart = (count + parts - 1) / parts;
    const ListingWriter writer(context.line.command == 'v');
    std::vector<ListedPart> written(parts);
    const auto inParts = [&](const auto& work) {
        std::vector<std::jthread> threads;
        for (std::size_t part = 1; part < parts; ++part) {
            threads.emplace_back(work, part);
        }
        work(0);
    };
    inParts([&](std::size_t part) {
        const std::size_t from = std::min(count, part * perPart);
        const std::size_t to = std::min(count, from + perPart);
        try {
            if (from < to) {
                listPart(context, *archive, writer, stepped, from, to, written[part]);
            }
        } catch (...) {
            written[part].failure = std::current_exception();
        }
    });

    // The parts up to the first damaged member, which ends the listing.
    std::vector<std::string> problems = stepped.problems;
    std::size_t usedParts = parts;
    for (std::size_t part = 0; part < parts; ++part) {
        if (written[part].failure) {
            std::rethrow_exception(written[part].failure);
        }
        if (written[part].steppedAmiss) {
            return listWalking(context); // the size fields misled: judge every header
        }
        if (written[part].damagedAt) {
            count = *written[part].damagedAt;
            problems = stepped.startProblems;
            problems.push_back(written[part].problem);
            usedParts = part + 1;
            break;
        }
    }
    ListingWriter::Sums sums;
    std::vector<std::size_t> starts(usedParts + 1);
    const std::string opening = ListingWriter::opening(context.line.archiveArgumentText, count);
    starts[0] = opening.size();
    for (std::size_t part = 0; part < usedParts; ++part) {
        starts[part + 1] = starts[part] + written[part].text.size();
        sums.original += written[part].sums.original;
        sums.packed += written[part].sums.packed;
    }
    const std::string closing = ListingWriter::closing(count, sums);
    // The whole text once, each part copied into its place on its own
    // thread and its room given back at once.
    CommandReport report;
    std::string& text = report.output;
    text.resize(starts[usedParts] + closing.size());
    opening.copy(text.data(), opening.size());
    closing.copy(text.data() + starts[usedParts], closing.size());
    inParts([&](std::size_t part) {
        if (part < usedParts) {
            written[part].text.copy(text.data() + starts[part], written[part].text.size());
        }
        written[part].text = std::string();
    });
    report.warnings = std::move(problems);
    report.counts.listed = count;
    return report;
}

} // namespace

CommandReport runList(const CommandContext& context) {
    if (readsMemberByMember(context)) {
        return context.hooks.output ? listWalking(context) : listWalkingInParts(context);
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
