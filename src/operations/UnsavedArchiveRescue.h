#pragma once

#include <filesystem>
#include <optional>

namespace kiri::operations {

// The new archive lives in the work directory, which is removed at the end.
// When the program ends without the save question (a termination signal),
// a changed new archive is copied out first, so that nothing is lost:
// to `recoveryDir`/newfile-YYYYMMDD-HHMMSS.lzh. Returns where it went, or
// nothing when there was no file or it could not be copied.
std::optional<std::filesystem::path> RescueUnsavedArchive(const std::filesystem::path& workDir,
                                                          const std::filesystem::path& recoveryDir);

// $XDG_DATA_HOME/kiri/recovered (else ~/.local/share/kiri/recovered).
std::filesystem::path DefaultRecoveryDirectory();

} // namespace kiri::operations
