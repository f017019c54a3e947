/* A stand-in for the ZIP module, built in several variants to test how the
 * door binds and drives a module:
 *   TEST_MODULE_VERSION       what UnZipGetVersion returns
 *   TEST_MODULE_WHOLE_OUTPUT  exports UnZipGetLastOutputSize/UnZipCopyLastOutput
 *   TEST_MODULE_NO_UNZIP      leaves out the UnZip entry
 * It records every call it gets; TestModuleLog() returns the record, e.g.
 * "background 0;cursor 1;run -lv a.zip;".
 *
 * Commands: "sleep MS" sleeps, then answers "slept"; "wait" blocks until
 * TestModuleRelease() is called (or 20 seconds have passed), then answers
 * "released" (TestModuleWaiting() says whether a run waits); "repeat N" answers N bytes of text;
 * "fail" answers 1 with a reason; anything else is echoed. The end of a sleep or wait is recorded
 * too, so that the record shows whether runs overlapped. */
#define _POSIX_C_SOURCE 200809L

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static char callLog[8192];

static void record(const char* what, const char* detail) {
    size_t used = strlen(callLog);
    snprintf(callLog + used, sizeof callLog - used, "%s%s;", what, detail);
}

static atomic_int releases;
static atomic_int waiting;

const char* TestModuleLog(void) {
    return callLog;
}

void TestModuleRelease(void) {
    atomic_fetch_add(&releases, 1);
}

int TestModuleWaiting(void) {
    return atomic_load(&waiting);
}

unsigned short UnZipGetVersion(void) {
    return TEST_MODULE_VERSION;
}

void UnZipSetBackGroundMode(int flag) {
    record("background ", flag ? "1" : "0");
}

void UnZipSetCursorMode(int flag) {
    record("cursor ", flag ? "1" : "0");
}

#ifndef TEST_MODULE_NO_UNZIP
static int waitForRelease(void) {
    struct timespec pause = {0, 1000000L};
    int waited;
    atomic_store(&waiting, 1);
    for (waited = 0; waited < 20000; ++waited) {
        int pending = atomic_load(&releases);
        if (pending > 0 && atomic_compare_exchange_strong(&releases, &pending, pending - 1)) {
            atomic_store(&waiting, 0);
            record("released", "");
            return 1;
        }
        nanosleep(&pause, NULL);
    }
    atomic_store(&waiting, 0);
    return 0;
}

static char* lastOutput;
static unsigned long lastOutputSize;

static unsigned long copyOut(char* output, unsigned long outputSize) {
    unsigned long length;
    if (outputSize == 0) {
        return 0;
    }
    length = lastOutputSize < outputSize - 1 ? lastOutputSize : outputSize - 1;
    memcpy(output, lastOutput, length);
    output[length] = '\0';
    return length;
}

static void answer(const char* text, unsigned long length) {
    free(lastOutput);
    lastOutput = malloc(length + 1);
    memcpy(lastOutput, text, length);
    lastOutput[length] = '\0';
    lastOutputSize = length;
}

static void answerRepeat(unsigned long length) {
    unsigned long i;
    free(lastOutput);
    lastOutput = malloc(length + 1);
    for (i = 0; i < length; ++i) {
        lastOutput[i] = (i % 80 == 79) ? '\n' : (char)('a' + i % 26);
    }
    lastOutput[length] = '\0';
    lastOutputSize = length;
}

int UnZip(const char* command, char* output, unsigned long outputSize) {
    int result = 0;
    record("run ", command);
    if (strncmp(command, "sleep ", 6) == 0) {
        long ms = strtol(command + 6, NULL, 10);
        struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
        nanosleep(&pause, NULL);
        record("slept", "");
        answer("slept", 5);
    } else if (strcmp(command, "wait") == 0) {
        const char* outcome = waitForRelease() ? "released" : "timed out";
        answer(outcome, strlen(outcome));
    } else if (strncmp(command, "repeat ", 7) == 0) {
        answerRepeat(strtoul(command + 7, NULL, 10));
    } else if (strcmp(command, "fail") == 0) {
        answer("failed on purpose", 17);
        result = 1;
    } else {
        answer(command, strlen(command));
    }
    copyOut(output, outputSize);
    return result;
}

#ifdef TEST_MODULE_WHOLE_OUTPUT
unsigned long UnZipGetLastOutputSize(void) {
    return lastOutputSize;
}

unsigned long UnZipCopyLastOutput(char* output, unsigned long outputSize) {
    return copyOut(output, outputSize);
}
#endif
#endif
