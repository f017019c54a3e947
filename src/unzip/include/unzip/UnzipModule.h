#pragma once

// The C entry points of the ZIP module (libkiri-unzip.so), bound by name at
// start-up.
//
// Sessions (version 110 on; UnZipGetVersion() tells): a caller opens a
// session, sets its modes, runs commands through it and closes it. A run has
// the contract of the LZH library's command run: the command text in, 0 for
// success, 1 when some members failed, 2 when the command could not run.
// What the last run of a session gave stays with the session until its next
// run or its close, and is read from it in place:
//   UnZipSessionOutput()    the whole text output (UTF-8, zero-terminated),
//                           however long it is, and its length in bytes;
//   UnZipSessionOutcomes()  an extraction's members as an array of
//                           UnZipOutcome, in the order the text tells them;
//   UnZipSessionListed()    how many members a listing lists;
//   UnZipSessionReason()    why a command that could not run did not ("" else).
// One session runs one command at a time. Each keeps the archive it read
// last open for its next command while the file is unchanged; sessions share
// nothing, and the runs of two sessions go on side by side.
//
// The entries of before sessions stay for older callers: UnZip() copies the
// text output into the caller's buffer (always zero-terminated, cut when it
// does not fit, never inside a UTF-8 character), UnZipGetLastOutputSize()
// and UnZipCopyLastOutput() fetch the whole output of the last UnZip() run,
// and the two mode setters set the modes of those runs. Carrying no handle,
// they all run in one default session of the module, the only state it
// keeps for the process and used only by callers bound that way; it shares
// nothing with the sessions opened by UnZipOpenSession().

#ifdef __cplusplus
extern "C" {
#endif

// The first version with sessions.
#define UNZIP_SESSION_VERSION 110

// What happened to one member; the values are part of the interface.
enum UnZipOutcomeKind {
    UNZIP_EXTRACTED = 0, // a file, directory or link written
    UNZIP_SKIPPED = 1,   // left alone (a file in the way without -o, a second member of one name)
    UNZIP_FAILED = 2,    // see reason
};

typedef struct UnZipOutcome {
    int kind;           // an UnZipOutcomeKind
    const char* path;   // the member's path, or the name given (UTF-8)
    const char* reason; // why it was skipped or failed; "" for one extracted
    const char* line;   // a failure's line as the text output gives it; "" else
} UnZipOutcome;

typedef struct UnZipSession UnZipSession;

unsigned short UnZipGetVersion(void);

// Null only when no memory is left.
UnZipSession* UnZipOpenSession(void);
void UnZipCloseSession(UnZipSession* session);
// The modes the application gives its runs; the module only keeps them (its
// runs are synchronous and draw nothing).
void UnZipSessionSetBackGroundMode(UnZipSession* session, int flag);
void UnZipSessionSetCursorMode(UnZipSession* session, int flag);
int UnZipRunSession(UnZipSession* session, const char* command);
// `size`, when not null, receives the length without the zero.
const char* UnZipSessionOutput(const UnZipSession* session, unsigned long* size);
const UnZipOutcome* UnZipSessionOutcomes(const UnZipSession* session, unsigned long* count);
unsigned long UnZipSessionListed(const UnZipSession* session);
const char* UnZipSessionReason(const UnZipSession* session);

// Before sessions.
void UnZipSetBackGroundMode(int flag);
void UnZipSetCursorMode(int flag);
int UnZip(const char* command, char* output, unsigned long outputSize);
unsigned long UnZipGetLastOutputSize(void);
unsigned long UnZipCopyLastOutput(char* output, unsigned long outputSize);

#ifdef __cplusplus
}
#endif
