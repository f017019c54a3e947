#pragma once

#include <QString>
#include <filesystem>

namespace kiri::app {

// The copy's temporary work directory: $TMPDIR (else /tmp) + "/LH_TMP" + the
// instance number, created by this copy with mode 0700. An existing
// directory of that name is taken over only when it is ours (our uid, mode
// 0700, a real directory and not a symbolic link); the caller guarantees that
// no live copy holds that number (it holds the instance slot itself).
// Otherwise a fresh directory "LH_TMP<n>.XXXXXX" is made. The directory and
// everything in it is removed when the object goes away.
class WorkDirectory {
public:
    // `parent` empty: $TMPDIR, else /tmp.
    explicit WorkDirectory(int instanceNumber, const QString& parent = {});
    ~WorkDirectory();
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;

    // Whether a directory could be made; when not, Path() is empty.
    bool IsValid() const { return !path_.isEmpty(); }
    // The directory, ending in "/", ready for a file name to be appended.
    QString Path() const { return path_.isEmpty() ? QString() : path_ + u'/'; }
    std::filesystem::path FilesystemPath() const;
    // Whether an existing directory was taken over rather than created.
    bool TakenOver() const { return takenOver_; }

    // Removes the directory with everything in it now (also done by the destructor).
    void Remove();

    // $TMPDIR when it names a directory, else /tmp.
    static QString DefaultParent();

private:
    QString path_;
    bool takenOver_ = false;
};

// Removes `dir` with everything in it. A symbolic link inside is removed as
// a link, never followed; when `dir` itself is a symbolic link nothing is
// touched. Failures are skipped; returns whether `dir` is gone.
bool CleanWorkDirectory(const std::filesystem::path& dir);

// Deletes the plain files directly inside `dir` (no subdirectories, no
// links followed), as opening another archive clears the work directory.
void DeletePlainFiles(const std::filesystem::path& dir);

} // namespace kiri::app
