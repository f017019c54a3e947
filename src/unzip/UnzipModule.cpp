// The C entry points of libkiri-unzip.so over the module's command API.

#pragma GCC visibility push(default)
#include "unzip/UnzipModule.h"
#pragma GCC visibility pop

#include "unzip/Command.h"
#include "unzip/Session.h"

#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Copies as much of `text` as fits with its zero, never cutting a UTF-8
// character in half.
unsigned long copyOut(const std::string& text, char* output, unsigned long outputSize) {
    // Besides refusing a null buffer, this keeps outputSize - 1 below from wrapping around to a
    // huge unsigned value when the size is 0.
    if (!output || outputSize == 0) {
        return 0;
    }
    std::size_t length = std::min<std::size_t>(text.size(), outputSize - 1);
    if (length < text.size()) {
        // text[length] is the first byte left out. While it is a continuation byte (10xxxxxx), the
        // cut lies inside a character, so it moves back to that character's lead byte. With the
        // bytes 61 C3 A9 and outputSize 3, length starts at 2, text[2] is A9, length drops to 1
        // and only 61 is copied.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(output, text.data(), length);
    output[length] = '\0';
    return length;
}

// One command run, nothing unwinding into the caller's C frames.
kiri::unzip::CommandResult runGuarded(kiri::unzip::Session& session, const char* command) {
    if (!command) {
        return {2, "no command given\n", 0, {}, "no command given"};
    }
    try {
        return kiri::unzip::runCommand(session, command);
    } catch (const std::exception& error) {
        // Building this text can itself run out of memory; UnZipRunSession() catches that case.
        const std::string reason = std::string("the command failed: ") + error.what();
        return {2, reason + "\n", 0, {}, reason};
    }
}

int outcomeKind(kiri::unzip::MemberOutcome::Kind kind) {
    switch (kind) {
    case kiri::unzip::MemberOutcome::Kind::Extracted:
        return UNZIP_EXTRACTED;
    case kiri::unzip::MemberOutcome::Kind::Skipped:
        return UNZIP_SKIPPED;
    case kiri::unzip::MemberOutcome::Kind::Failed:
        // Leaves the switch for the return below, so a value outside the enumerators also counts
        // as failed.
        break;
    }
    return UNZIP_FAILED;
}

// The session of the entries without a handle, which callers bound before
// sessions use: the module's only state for the process, and the text of
// its last run for UnZipGetLastOutputSize() and UnZipCopyLastOutput().
struct DefaultSession {
    kiri::unzip::Session core;
    // Guards lastOutput alone; core is reached without it.
    std::mutex mutex;
    std::string lastOutput;
};

DefaultSession& defaultSession() {
    // Constructed on the first call, which the language makes safe when several threads arrive at
    // once.
    static DefaultSession session;
    return session;
}

} // namespace

// A caller's session: the core's session its commands run in, and what its
// last run gave, which the records point into.
struct UnZipSession {
    kiri::unzip::Session core;
    kiri::unzip::CommandResult result;
    std::vector<std::string> failureLines;
    std::vector<UnZipOutcome> outcomes;

    void take(kiri::unzip::CommandResult run) {
        // The old records go first, as they point into the lines and the result replaced next.
        // Pointers a caller kept from the previous run end here.
        outcomes.clear();
        failureLines.clear();
        result = std::move(run);
        // Reserved first: the records point into the lines.
        failureLines.reserve(result.members.size());
        outcomes.reserve(result.members.size());
        // Walks the stored result, not the parameter, because the records keep pointers to these
        // members' strings.
        for (const auto& member : result.members) {
            const bool failed = member.kind == kiri::unzip::MemberOutcome::Kind::Failed;
            // A member that did not fail gets an empty line, so back() below is this member's own
            // and its pointer is never null.
            failureLines.push_back(failed ? member.failureLine() : std::string());
            outcomes.push_back({outcomeKind(member.kind), member.path.c_str(),
                                member.reason.c_str(), failureLines.back().c_str()});
        }
    }
};

extern "C" {

UnZipSession* UnZipOpenSession(void) {
    try {
        return new UnZipSession;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void UnZipCloseSession(UnZipSession* session) {
    // A null session is accepted here as in the other session calls. What the accessors returned
    // from the session dies with it.
    delete session;
}

void UnZipSessionSetBackGroundMode(UnZipSession* session, int flag) {
    if (session) {
        session->core.setBackgroundMode(flag);
    }
}

void UnZipSessionSetCursorMode(UnZipSession* session, int flag) {
    if (session) {
        session->core.setCursorMode(flag);
    }
}

int UnZipRunSession(UnZipSession* session, const char* command) {
    if (!session) {
        return 2;
    }
    try {
        session->take(runGuarded(session->core, command));
    } catch (const std::bad_alloc&) {
        // take() drops any half-filled records first and, given no members, adds none.
        session->take({2, "out of memory\n", 0, {}, "out of memory"});
    }
    return session->result.status;
}

const char* UnZipSessionOutput(const UnZipSession* session, unsigned long* size) {
    if (!session) {
        if (size) {
            *size = 0;
        }
        return "";
    }
    if (size) {
        *size = session->result.output.size();
    }
    // The text stays the session's, valid until its next run or its close.
    return session->result.output.c_str();
}

const UnZipOutcome* UnZipSessionOutcomes(const UnZipSession* session, unsigned long* count) {
    const std::size_t n = session ? session->outcomes.size() : 0;
    if (count) {
        *count = n;
    }
    // Null for no records, whatever data() would give for an empty vector.
    return n > 0 ? session->outcomes.data() : nullptr;
}

unsigned long UnZipSessionListed(const UnZipSession* session) {
    return session ? session->result.listed : 0;
}

const char* UnZipSessionReason(const UnZipSession* session) {
    return session ? session->result.reason.c_str() : "";
}

unsigned short UnZipGetVersion(void) {
    return kiri::unzip::moduleVersionNumber;
}

void UnZipSetBackGroundMode(int flag) {
    defaultSession().core.setBackgroundMode(flag);
}

void UnZipSetCursorMode(int flag) {
    defaultSession().core.setCursorMode(flag);
}

int UnZip(const char* command, char* output, unsigned long outputSize) {
    DefaultSession& session = defaultSession();
    kiri::unzip::CommandResult result = runGuarded(session.core, command);
    // Locked only after the run, so a long command does not hold up readers of the previous
    // output. When runs overlap, the last to get here leaves its text.
    std::lock_guard lock(session.mutex);
    // Kept whole before the copy, so a caller whose buffer cut it short can still fetch the rest.
    session.lastOutput = std::move(result.output);
    copyOut(session.lastOutput, output, outputSize);
    return result.status;
}

unsigned long UnZipGetLastOutputSize(void) {
    DefaultSession& session = defaultSession();
    std::lock_guard lock(session.mutex);
    // The closing zero is not counted: for a size of 10, UnZipCopyLastOutput() needs a buffer of
    // 11 to give the whole text.
    return session.lastOutput.size();
}

unsigned long UnZipCopyLastOutput(char* output, unsigned long outputSize) {
    DefaultSession& session = defaultSession();
    std::lock_guard lock(session.mutex);
    return copyOut(session.lastOutput, output, outputSize);
}

} // extern "C"
