#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kiri::test {

using Bytes = std::vector<std::uint8_t>;

// Writes `content` to `path`, creating the parent directories.
void writeFile(const std::filesystem::path& path, std::string_view content);
void writeFile(const std::filesystem::path& path, const Bytes& content);
std::string readFile(const std::filesystem::path& path);
// Sets the file's access and modification times to `seconds` since 1970;
// throws std::runtime_error when it cannot.
void setFileTime(const std::filesystem::path& path, std::int64_t seconds);
Bytes readBytes(const std::filesystem::path& path);

// Builds a tree below `root`: each key is a relative path ("a/b.txt"), each
// value the file's content. A key ending in "/" makes an empty directory.
void makeTree(const std::filesystem::path& root, const std::map<std::string, std::string>& files);

// Reads back every regular file below `root` as relative path -> content
// (directories appear as "dir/" -> "").
std::map<std::string, std::string> readTree(const std::filesystem::path& root);
// The names of a directory's entries (not below it), sorted.
std::vector<std::string> entryNames(const std::filesystem::path& directory);

// Deterministic pseudo-random data: `size` bytes from `seed`.
std::string randomBytes(std::size_t size, std::uint32_t seed);
// Text that compresses like prose: words drawn from a small vocabulary.
std::string sampleText(std::size_t size, std::uint32_t seed);

// "48 65 6c" -> bytes; blanks and newlines are ignored.
Bytes hex(std::string_view text);

} // namespace kiri::test
