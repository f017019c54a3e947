#pragma once

#include "lha/archive/FileHandle.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace kiri::lha {

// A file being written that nobody sees under its final name before it is
// complete. It is made without a name (O_TMPFILE) where the file system
// allows it, so that a killed writer leaves nothing behind; elsewhere, and
// for the moment of replacing a name, it has a hidden name of its own. The
// writer holds an flock on it from before it has a hidden name, so that a
// later run can tell a file still being written (the flock fails) from one
// whose writer was killed (removeOrphans()).
class TemporaryFile {
public:
    // Makes the file in `directory` (a descriptor, also O_PATH), open for
    // reading and writing with `mode` (the umask applies). `hiddenName`
    // gives a fresh hidden name each time it is called. Returns an invalid
    // file, errno telling why, when it cannot be made.
    static TemporaryFile create(int directory, std::function<std::string()> hiddenName,
                                mode_t mode);

    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool valid() const { return file_.valid(); }
    const FileHandle& handle() const { return file_; }
    int fd() const { return file_.get(); }

    // Gives the complete file the name `name` in its directory: over what
    // is there with `replace`; without, failing with EEXIST when the name
    // is taken. Returns 0, or the errno value of the failure (the file then
    // keeps no name). The descriptor stays open.
    int commit(const std::string& name, bool replace);

    // Removes the regular files in `directory` (a readable descriptor)
    // whose names `isOurs` accepts and whose writer is gone: taking their
    // flock succeeds. A file still being written is left alone. Returns how
    // many were removed.
    static std::size_t removeOrphans(int directory,
                                     const std::function<bool(std::string_view)>& isOurs);

private:
    TemporaryFile(int directory, FileHandle file, std::string name,
                  std::function<std::string()> hiddenName);
    // Gives the unnamed file a name; 0 or errno.
    int link(const std::string& name) const;
    void discardName();

    int directory_ = -1;
    FileHandle file_;
    std::string name_; // the hidden name while it has one
    std::function<std::string()> hiddenName_;
};

} // namespace kiri::lha
