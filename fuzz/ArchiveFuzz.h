#pragma once

// The archive fuzz entry, shared by the fuzz target and the regression test
// that replays saved inputs: the input as an LZH file, listed, tested and
// extracted by the commands, then opened, every member tested and extracted
// with its paths into a fresh directory.

#include "lha/Archive.h"
#include "lha/CommandInterpreter.h"
#include "lha/Error.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kiri::fuzz {

// A fresh directory under the temporary directory, removed with its contents
// (remove_all follows no symbolic link).
class FuzzScratch {
public:
    FuzzScratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kiri-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a scratch directory");
        }
        path_ = pattern;
    }
    ~FuzzScratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    FuzzScratch(const FuzzScratch&) = delete;
    FuzzScratch& operator=(const FuzzScratch&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Throws when `scratch` holds anything but `expected`: an extraction wrote
// outside its target.
inline void checkNothingOutside(const std::filesystem::path& scratch,
                                std::initializer_list<std::filesystem::path> expected) {
    for (const auto& entry : std::filesystem::directory_iterator(scratch)) {
        if (std::find(expected.begin(), expected.end(), entry.path()) == expected.end()) {
            throw std::logic_error("extraction wrote outside its target: " + entry.path().string());
        }
    }
}

// MemberError and ArchiveError are correct outcomes; anything else, or a file
// written outside the target directory, is a fault reported by exception.
inline void fuzzArchive(const std::uint8_t* data, std::size_t size) {
    FuzzScratch scratch;
    const std::filesystem::path file = scratch.path() / "input.lzh";
    const std::filesystem::path target = scratch.path() / "out";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::filesystem::create_directory(target);

    // The commands over the whole archive read it member by member, without
    // an index: listed, tested and extracted that way too.
    const std::filesystem::path walked = scratch.path() / "walked";
    std::filesystem::create_directory(walked);
    lha::Session session;
    for (const std::string& command :
         {"l " + file.string(), "v " + file.string(), "t " + file.string(),
          "x -c1 " + file.string() + " " + walked.string() + "/"}) {
        lha::runCommand(session, command);
    }

    std::shared_ptr<const lha::Archive> archive;
    try {
        archive = lha::Archive::open(file);
    } catch (const lha::ArchiveError&) {
        checkNothingOutside(scratch.path(), {file, target, walked});
        return;
    }
    for (const lha::Member& member : archive->members()) {
        try {
            archive->test(member);
        } catch (const lha::MemberError&) {
        }
        lha::ExtractOptions options;
        options.keepPaths = true;
        options.conflict = lha::ConflictPolicy::Overwrite;
        try {
            lha::extractToDirectory(*archive, member, target, options);
        } catch (const lha::MemberError&) {
        }
    }
    checkNothingOutside(scratch.path(), {file, target, walked});
}

} // namespace kiri::fuzz
