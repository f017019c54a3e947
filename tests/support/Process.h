#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kiri::test {

struct ProcessResult {
    int exitCode = -1; // -1 when the program could not be started or was killed
    std::string out;
    std::string err;
};

// Runs a program with arguments (no shell), optionally in `workingDir`, with
// `input` on its standard input, and collects both outputs.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::filesystem::path& workingDir = {},
                         const std::string& input = {});

// The full path of a program on PATH, if it is installed.
std::optional<std::filesystem::path> findProgram(const std::string& name);

// The peers the conformance tests compare against.
ProcessResult runLhasa(const std::vector<std::string>& args, const std::filesystem::path& cwd = {});
ProcessResult run7z(const std::vector<std::string>& args, const std::filesystem::path& cwd = {});
ProcessResult runBsdtar(const std::vector<std::string>& args, const std::filesystem::path& cwd = {});

// The project's own programs, built beside the tests (bin/ of the build tree).
std::filesystem::path builtProgram(const std::string& name);

} // namespace kiri::test

// Skips the current test when a peer program is not installed.
#define KIRI_REQUIRE_PROGRAM(name)                                                                 \
    do {                                                                                           \
        if (!::kiri::test::findProgram(name)) {                                                    \
            GTEST_SKIP() << (name) << " is not installed";                                         \
        }                                                                                          \
    } while (0)
