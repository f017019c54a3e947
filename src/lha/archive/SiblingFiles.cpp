/*
 * Makes and recognises the names of temporary files beside an archive, and syncs a directory. The
 * pattern is spelled out once for making and once for recognising, so a change to one must be
 * matched in the other.
 */
#include "lha/archive/SiblingFiles.h"

#include "lha/archive/FileHandle.h"

#include <algorithm>
#include <fcntl.h>
#include <random>
#include <stdio.h>
#include <unistd.h>

namespace kiri::lha {

namespace {

constexpr std::string_view temporaryInfix = ".kiri-";
constexpr std::size_t temporaryDigits = 12;

} // namespace

std::string temporaryName(const std::filesystem::path& archivePath) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    char suffix[32];
    // The mask keeps 48 bits, which the format pads to exactly twelve lowercase digits.
    std::snprintf(suffix, sizeof suffix, ".kiri-%012llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    return "." + archivePath.filename().string() + suffix;
}

bool isTemporaryOf(std::string_view name, std::string_view archiveName) {
    // For the archive "a.lzh" this is 1 + 5 + 6 + 12 = 24. Comparing the length first keeps
    // front() and the substr() offsets in range.
    const std::size_t size = 1 + archiveName.size() + temporaryInfix.size() + temporaryDigits;
    if (name.size() != size || name.front() != '.' ||
        name.substr(1, archiveName.size()) != archiveName ||
        name.substr(1 + archiveName.size(), temporaryInfix.size()) != temporaryInfix) {
        return false;
    }
    const std::string_view digits = name.substr(size - temporaryDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void syncDirectory(const std::filesystem::path& dir) {
    // A bare file name has an empty parent path, which stands for the current directory.
    FileHandle handle(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.valid()) {
        ::fsync(handle.get());
    }
}

} // namespace kiri::lha
