#pragma once

#include "lha/CommandInterpreter.h"

#include <cstdio>
#include <filesystem>

namespace kiri::cli {

// Asks on the terminal whether a file in the way may be replaced:
// [y]es, [n]o, [a]ll, [q]uit. The end of input counts as quit.
class OverwritePrompt {
public:
    OverwritePrompt(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

    lha::CommandHooks::Answer ask(const std::filesystem::path& existing);

private:
    std::FILE* in_;
    std::FILE* out_;
};

} // namespace kiri::cli
