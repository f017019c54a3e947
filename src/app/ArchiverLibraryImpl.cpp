#include "app/ArchiverLibraryImpl.h"

#include "lha/CommandInterpreter.h"

namespace kiri::app {

ArchiverLibraryImpl::ArchiverLibraryImpl(const ZipModuleBinding::Search& zipSearch) {
    // The modes the program starts with; a stoppable run changes them and
    // puts them back afterwards (StoppableRunModes).
    lha::setBackgroundMode(0);
    lha::setCursorMode(1);
    zip_ = std::make_unique<ZipModuleBinding>(zipSearch);
}

ArchiverLibraryImpl::~ArchiverLibraryImpl() = default;

ArchiverRun ArchiverLibraryImpl::run(ArchiveKind kind, const std::string& command,
                                     const std::filesystem::path& workingDirectory,
                                     QWidget* inputWindow) {
    LibraryRunner::Options options;
    options.inputWindow = lha::backgroundMode() != 0 ? inputWindow : nullptr;
    options.waitCursor = lha::cursorMode() != 0;
    return runner_.run([&] { return runOnce(kind, command, workingDirectory); }, options);
}

ArchiverRun ArchiverLibraryImpl::runOnce(ArchiveKind kind, const std::string& command,
                                         const std::filesystem::path& workingDirectory) const {
    if (kind == ArchiveKind::Zip) {
        // The module takes absolute paths only; it has no working directory.
        return zip_->run(command);
    }
    auto result = lha::runCommand(command, workingDirectory);
    return {result.status, std::move(result.output)};
}

bool ArchiverLibraryImpl::zipAvailable() const {
    return zip_->available();
}

void ArchiverLibraryImpl::prefetchLhaAdditions(const std::vector<std::filesystem::path>& files) {
    lha::prefetchAdditions(files);
}

void ArchiverLibraryImpl::endLhaAdditions() {
    lha::endPrefetchedAdditions();
}

void ArchiverLibraryImpl::setLhaBackgroundMode(int flag) {
    lha::setBackgroundMode(flag);
}

void ArchiverLibraryImpl::setLhaCursorMode(int flag) {
    lha::setCursorMode(flag);
}

} // namespace kiri::app
