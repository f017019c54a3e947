#include "app/ZipModuleBinding.h"

#include <cstring>
#include <dlfcn.h>
#include <system_error>

namespace kiri::app {

namespace {

// With the whole-output entries the first buffer only has to hold the usual
// short report; a module without them gets one buffer large enough for the
// listing of a very large archive.
constexpr std::size_t firstBufferSize = 64 * 1024;
constexpr std::size_t singleBufferSize = 16 * 1024 * 1024;

template <typename Function> Function entry(void* handle, const char* name) {
    return reinterpret_cast<Function>(dlsym(handle, name));
}

std::string lastLoaderError() {
    const char* text = dlerror();
    return text != nullptr ? text : "unknown loader error";
}

std::filesystem::path executableDirectory() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : executable.parent_path();
}

} // namespace

ZipModuleBinding::Search ZipModuleBinding::Search::forProgram() {
    Search search;
    if (auto bin = executableDirectory(); !bin.empty()) {
        search.directories.push_back(bin.parent_path() / "lib" / "kiri");
        search.directories.push_back(bin.parent_path() / "lib");
    }
#ifdef KIRI_MODULE_DIR
    search.directories.emplace_back(KIRI_MODULE_DIR);
#endif
    return search;
}

ZipModuleBinding::ZipModuleBinding(const Search& search) {
    if (load(search)) {
        bindEntries();
    }
}

ZipModuleBinding::~ZipModuleBinding() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

bool ZipModuleBinding::load(const Search& search) {
    std::string tried;
    for (const auto& directory : search.directories) {
        auto file = directory / moduleFileName;
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) {
            continue;
        }
        handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ != nullptr) {
            loadedFrom_ = file.string();
            return true;
        }
        tried += "; " + lastLoaderError();
    }
    if (search.standardSearchPath) {
        handle_ = dlopen(moduleFileName, RTLD_NOW | RTLD_LOCAL);
        if (handle_ != nullptr) {
            loadedFrom_ = moduleFileName;
            return true;
        }
        tried += "; " + lastLoaderError();
    }
    absentReason_ = std::string("the ZIP module ") + moduleFileName + " is not installed" + tried;
    return false;
}

void ZipModuleBinding::bindEntries() {
    auto getVersion = entry<GetVersion>(handle_, "UnZipGetVersion");
    auto setBackgroundMode = entry<SetMode>(handle_, "UnZipSetBackGroundMode");
    auto setCursorMode = entry<SetMode>(handle_, "UnZipSetCursorMode");
    unZip_ = entry<UnZipEntry>(handle_, "UnZip");
    lastOutputSize_ = entry<GetLastOutputSize>(handle_, "UnZipGetLastOutputSize");
    copyLastOutput_ = entry<CopyLastOutput>(handle_, "UnZipCopyLastOutput");

    if (unZip_ == nullptr) {
        absentReason_ = loadedFrom_ + " has no UnZip entry";
        dlclose(handle_);
        handle_ = nullptr;
        lastOutputSize_ = nullptr;
        copyLastOutput_ = nullptr;
        return;
    }
    version_ = getVersion != nullptr ? getVersion() : 0;
    if (version_ < 60) {
        return; // older modules keep their own modes
    }
    if (setBackgroundMode != nullptr) {
        setBackgroundMode(0);
    }
    if (setCursorMode != nullptr) {
        setCursorMode(1);
    }
}

ArchiverRun ZipModuleBinding::run(const std::string& command) const {
    if (unZip_ == nullptr) {
        return {2, absentReason_};
    }
    const bool wholeOutputKept = lastOutputSize_ != nullptr && copyLastOutput_ != nullptr;
    std::string buffer(wholeOutputKept ? firstBufferSize : singleBufferSize, '\0');
    ArchiverRun run;
    run.result = unZip_(command.c_str(), buffer.data(), buffer.size());
    if (!wholeOutputKept) {
        buffer.resize(strnlen(buffer.data(), buffer.size()));
        run.output = std::move(buffer);
        return run;
    }
    const unsigned long size = lastOutputSize_();
    if (size >= buffer.size()) {
        buffer.assign(size + 1, '\0');
        copyLastOutput_(buffer.data(), buffer.size());
    }
    buffer.resize(size);
    run.output = std::move(buffer);
    return run;
}

} // namespace kiri::app
