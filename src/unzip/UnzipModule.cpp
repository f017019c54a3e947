// The C entry points of libkiri-unzip.so over the module's command API.

#pragma GCC visibility push(default)
#include "unzip/UnzipModule.h"
#pragma GCC visibility pop

#include "unzip/Command.h"

#include <cstring>
#include <exception>
#include <mutex>
#include <string>

namespace {

struct LastOutput {
    std::mutex mutex;
    std::string text;
};

LastOutput& lastOutput() {
    static LastOutput output;
    return output;
}

// Copies as much of `text` as fits with its zero, never cutting a UTF-8
// character in half.
unsigned long copyOut(const std::string& text, char* output, unsigned long outputSize) {
    if (!output || outputSize == 0) {
        return 0;
    }
    std::size_t length = std::min<std::size_t>(text.size(), outputSize - 1);
    if (length < text.size()) {
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(output, text.data(), length);
    output[length] = '\0';
    return length;
}

} // namespace

extern "C" {

unsigned short UnZipGetVersion(void) {
    return kiri::unzip::moduleVersionNumber;
}

void UnZipSetBackGroundMode(int flag) {
    kiri::unzip::setBackgroundMode(flag);
}

void UnZipSetCursorMode(int flag) {
    kiri::unzip::setCursorMode(flag);
}

int UnZip(const char* command, char* output, unsigned long outputSize) {
    kiri::unzip::CommandResult result{2, "no command given\n"};
    // Nothing may unwind into the caller's C frames.
    try {
        if (command) {
            result = kiri::unzip::runCommand(command);
        }
    } catch (const std::exception& error) {
        result = {2, std::string("the command failed: ") + error.what() + "\n"};
    }
    LastOutput& last = lastOutput();
    std::lock_guard lock(last.mutex);
    last.text = std::move(result.output);
    copyOut(last.text, output, outputSize);
    return result.status;
}

unsigned long UnZipGetLastOutputSize(void) {
    LastOutput& last = lastOutput();
    std::lock_guard lock(last.mutex);
    return last.text.size();
}

unsigned long UnZipCopyLastOutput(char* output, unsigned long outputSize) {
    LastOutput& last = lastOutput();
    std::lock_guard lock(last.mutex);
    return copyOut(last.text, output, outputSize);
}

} // extern "C"
