#pragma once

// The archive fuzz entry, shared by the fuzz target and the regression test
// that replays saved inputs: the input as an LZH file, opened, every member
// tested and extracted with its paths into a fresh directory.

#include "lha/Archive.h"
#include "lha/Error.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

    std::shared_ptr<const lha::Archive> archive;
    try {
        archive = lha::Archive::open(file);
    } catch (const lha::ArchiveError&) {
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
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
        if (entry.path() != file && entry.path() != target) {
            throw std::logic_error("extraction wrote outside its target: " + entry.path().string());
        }
    }
}

} // namespace kiri::fuzz
