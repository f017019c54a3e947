/*
 * Copies newfile.lzh out of the work directory under a time-stamped name, and works out the
 * default directory for such copies. Filesystem errors are collected in an error_code, so a failed
 * copy gives nullopt instead of an exception.
 */
#include "operations/UnsavedArchiveRescue.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace kiri::operations {

std::optional<fs::path> RescueUnsavedArchive(const fs::path& workDir, const fs::path& recoveryDir) {
    const fs::path source = workDir / "newfile.lzh";
    std::error_code ec;
    // symlink_status does not follow links, so a link of this name is refused just like a
    // directory or a missing file.
    if (!fs::is_regular_file(fs::symlink_status(source, ec))) {
        return std::nullopt;
    }
    fs::create_directories(recoveryDir, ec);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // A second rescue within the same second gets its own name.
    for (int n = 0; n < 100; ++n) {
        const std::string suffix = n == 0 ? "" : "-" + std::to_string(n);
        const fs::path target = recoveryDir / ("newfile-" + std::string(stamp) + suffix + ".lzh");
        if (fs::exists(fs::symlink_status(target, ec))) {
            continue;
        }
        if (fs::copy_file(source, target, fs::copy_options::none, ec)) {
            return target;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

fs::path DefaultRecoveryDirectory() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative or empty value is passed over in favour of HOME, as the XDG rules ask.
    if (dataHome != nullptr && *dataHome == '/') {
        return fs::path(dataHome) / "kiri" / "recovered";
    }
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "/tmp") / ".local/share/kiri/recovered";
}

} // namespace kiri::operations
