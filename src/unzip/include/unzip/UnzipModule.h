#pragma once

// The C entry points of the ZIP module (libkiri-unzip.so), bound by name at
// start-up. UnZip() has the contract of the LZH library's command run: the
// command text in, the text output copied into the caller's buffer (always
// zero-terminated, cut when it does not fit), 0 for success.
//
// Beside the four entry points of a run, its version and its modes, the module keeps the
// whole output of its last run, so that a caller whose buffer was too small
// can fetch all of it: UnZipGetLastOutputSize() gives its length in bytes, without the zero,
// and UnZipCopyLastOutput() copies it like UnZip() does.

#ifdef __cplusplus
extern "C" {
#endif

unsigned short UnZipGetVersion(void);
void UnZipSetBackGroundMode(int flag);
void UnZipSetCursorMode(int flag);
int UnZip(const char* command, char* output, unsigned long outputSize);

unsigned long UnZipGetLastOutputSize(void);
unsigned long UnZipCopyLastOutput(char* output, unsigned long outputSize);

#ifdef __cplusplus
}
#endif
