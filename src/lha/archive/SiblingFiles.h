#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kiri::lha {

// The hidden name of a new archive file beside `archivePath` while it is
// written: ".NAME.kiri-" and twelve hexadecimal digits.
std::string temporaryName(const std::filesystem::path& archivePath);
// Whether `name` is exactly a name temporaryName() gives for `archiveName`.
bool isTemporaryOf(std::string_view name, std::string_view archiveName);
// Makes a rename or removal in `dir` durable (best effort).
void syncDirectory(const std::filesystem::path& dir);

} // namespace kiri::lha
