#pragma once

#include "app/ArchiverLibrary.h"
#include "app/LibraryRunner.h"
#include "app/ZipModuleBinding.h"

#include <QString>
#include <memory>

namespace kiri::lha {
class Session;
}

namespace kiri::app {

// The real door: LZH commands go to the LZH library, ZIP commands to the ZIP
// module. Construction is the start-up binding (the LZH library's session,
// whose modes are background 0 and cursor 1, then the ZIP module);
// destruction releases the module and the session.
//
// During a run the LZH library's modes say what the windows do, for runs of
// either kind (the ZIP module's own modes are set once at start-up): with
// background mode on, input to the caller's `inputWindow` is served; with
// cursor mode on, the wait cursor shows. A change of an archive that another
// program is changing waits for it, in a window whose 中止 gives up.
class ArchiverLibraryImpl : public ArchiverLibrary {
public:
    explicit ArchiverLibraryImpl(
        const ZipModuleBinding::Search& zipSearch = ZipModuleBinding::Search::forProgram());
    ~ArchiverLibraryImpl() override;

    ArchiverRun run(ArchiveKind kind, const std::string& command,
                    const std::filesystem::path& workingDirectory = {},
                    QWidget* inputWindow = nullptr) override;

    bool zipAvailable() const override;

    void prefetchLhaAdditions(const std::vector<std::filesystem::path>& files) override;
    void endLhaAdditions() override;
    void deferLhaDurability() override;
    std::string makeLhaDurable() override;

    void setLhaBackgroundMode(int flag) override;
    void setLhaCursorMode(int flag) override;

    const ZipModuleBinding& zipModule() const { return *zip_; }
    // The session the LZH commands run in: what they keep for each other.
    lha::Session& lhaSession() const { return *lha_; }

private:
    struct LockWait;
    ArchiverRun runOnce(ArchiveKind kind, const std::string& command,
                        const std::filesystem::path& workingDirectory,
                        const std::shared_ptr<LockWait>& wait) const;
    // The window that says a change waits for another one, with its 中止.
    static void ShowLockWait(const std::shared_ptr<LockWait>& wait, const QString& archivePath);

    std::unique_ptr<lha::Session> lha_;
    std::unique_ptr<ZipModuleBinding> zip_;
    LibraryRunner runner_;
};

} // namespace kiri::app
