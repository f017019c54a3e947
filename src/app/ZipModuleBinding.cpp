/*
 * Finds the ZIP module with the dynamic loader, looks up its functions by name and passes command
 * strings to it. The constructor loads the library and then binds the entries; a failure at either
 * step leaves unZip_ null and a reason that run() hands back in place of a result. Binding also
 * settles how runs go: through one long-lived session whose outcomes become records, or by a
 * direct call that fills a text buffer. The bound pointers and the session live in the library, so
 * the destructor closes the session before it releases handle_.
 */
#include "app/ZipModuleBinding.h"

#include "unzip/UnzipModule.h"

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

// A missing symbol gives null, which the callers test before they use the pointer. dlsym() looks
// at the name alone, so Function must match the module's real signature.
template <typename Function> Function entry(void* handle, const char* name) {
    return reinterpret_cast<Function>(dlsym(handle, name));
}

// dlerror() clears its message once read, so this is called a single time, straight after the
// dlopen() that failed.
std::string lastLoaderError() {
    const char* text = dlerror();
    return text != nullptr ? text : "unknown loader error";
}

// The kernel's link names the running binary whatever the working directory or argv[0]. A failed
// read gives an empty path, which forProgram() takes as "add no directories".
std::filesystem::path executableDirectory() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : executable.parent_path();
}

} // namespace

// For /opt/kiri/bin/app this gives /opt/kiri/lib/kiri, then /opt/kiri/lib. The order counts,
// because load() keeps the first file that opens.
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

// Either wholly null or wholly set: openSession() fills a local copy and stores it here only when
// no entry is missing and the session has opened. decltype ties each pointer to the header's
// declaration.
struct ZipModuleBinding::SessionEntries {
    decltype(&UnZipOpenSession) open = nullptr;
    decltype(&UnZipCloseSession) close = nullptr;
    decltype(&UnZipSessionSetBackGroundMode) setBackgroundMode = nullptr;
    decltype(&UnZipSessionSetCursorMode) setCursorMode = nullptr;
    decltype(&UnZipRunSession) run = nullptr;
    decltype(&UnZipSessionOutput) output = nullptr;
    decltype(&UnZipSessionOutcomes) outcomes = nullptr;
    decltype(&UnZipSessionListed) listed = nullptr;
    decltype(&UnZipSessionReason) reason = nullptr;
};

ZipModuleBinding::ZipModuleBinding(const Search& search)
    : sessionEntries_(std::make_unique<SessionEntries>()) {
    if (load(search)) {
        bindEntries();
    }
}

ZipModuleBinding::~ZipModuleBinding() {
    // session_ is set only together with the entry table, so close is not null here.
    if (session_ != nullptr) {
        sessionEntries_->close(session_);
    }
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

// A directory without the file is passed over silently; a file that exists but does not open adds
// the loader's message to `tried`, and the search goes on. Those messages reach absentReason_ only
// when nothing loads.
bool ZipModuleBinding::load(const Search& search) {
    std::string tried;
    for (const auto& directory : search.directories) {
        auto file = directory / moduleFileName;
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) {
            continue;
        }
        // RTLD_NOW makes a module with unresolved symbols fail here, where the next directory can
        // still be tried, rather than at a later call. RTLD_LOCAL keeps its symbols from serving
        // libraries loaded afterwards.
        handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ != nullptr) {
            loadedFrom_ = file.string();
            return true;
        }
        tried += "; " + lastLoaderError();
    }
    if (search.standardSearchPath) {
        // A name without a slash makes dlopen() use its own search path.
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

    // Without UnZip the library is released at once. handle_ must become null, or the destructor
    // would close it again, and the two output pointers would otherwise point into unloaded code.
    if (unZip_ == nullptr) {
        absentReason_ = loadedFrom_ + " has no UnZip entry";
        dlclose(handle_);
        handle_ = nullptr;
        lastOutputSize_ = nullptr;
        copyLastOutput_ = nullptr;
        return;
    }
    version_ = getVersion != nullptr ? getVersion() : 0;
    // A session has been given its modes by now, so the module-wide setters below are left for
    // modules bound the old way.
    if (openSession()) {
        return;
    }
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

// False leaves session_ null, whether the version is too low, an entry is missing or the open call
// returned null; run() then takes the old way.
bool ZipModuleBinding::openSession() {
    if (version_ < UNZIP_SESSION_VERSION) {
        return false;
    }
    SessionEntries found;
    found.open = entry<decltype(found.open)>(handle_, "UnZipOpenSession");
    found.close = entry<decltype(found.close)>(handle_, "UnZipCloseSession");
    found.setBackgroundMode =
        entry<decltype(found.setBackgroundMode)>(handle_, "UnZipSessionSetBackGroundMode");
    found.setCursorMode =
        entry<decltype(found.setCursorMode)>(handle_, "UnZipSessionSetCursorMode");
    found.run = entry<decltype(found.run)>(handle_, "UnZipRunSession");
    found.output = entry<decltype(found.output)>(handle_, "UnZipSessionOutput");
    found.outcomes = entry<decltype(found.outcomes)>(handle_, "UnZipSessionOutcomes");
    found.listed = entry<decltype(found.listed)>(handle_, "UnZipSessionListed");
    found.reason = entry<decltype(found.reason)>(handle_, "UnZipSessionReason");
    if (!found.open || !found.close || !found.setBackgroundMode || !found.setCursorMode ||
        !found.run || !found.output || !found.outcomes || !found.listed || !found.reason) {
        return false; // a module that claims sessions without them is bound the old way
    }
    session_ = found.open();
    if (session_ == nullptr) {
        return false;
    }
    *sessionEntries_ = found;
    sessionEntries_->setBackgroundMode(session_, 0);
    sessionEntries_->setCursorMode(session_, 1);
    return true;
}

namespace {

// A kind not known here counts as failed, so that it is not mistaken for success.
MemberOutcome::Kind kindOf(int kind) {
    switch (kind) {
    case UNZIP_EXTRACTED:
        return MemberOutcome::Kind::Extracted;
    case UNZIP_SKIPPED:
        return MemberOutcome::Kind::Skipped;
    default:
        return MemberOutcome::Kind::Failed;
    }
}

std::size_t& countOf(RunCounts& counts, MemberOutcome::Kind kind) {
    switch (kind) {
    case MemberOutcome::Kind::Extracted:
        return counts.extracted;
    case MemberOutcome::Kind::Skipped:
        return counts.skipped;
    default:
        return counts.failed;
    }
}

} // namespace

ArchiverRun ZipModuleBinding::run(const std::string& command) const {
    if (unZip_ == nullptr) {
        return ArchiverRun::CouldNotRun(absentReason_);
    }
    return session_ != nullptr ? runInSession(command) : runOldWay(command);
}

// The lock covers both the run and the copying of its results, since all of them go through the
// one session: another thread's command in between could change what is read.
ArchiverRun ZipModuleBinding::runInSession(const std::string& command) const {
    std::lock_guard lock(sessionMutex_);
    const SessionEntries& entries = *sessionEntries_;
    const int status = entries.run(session_, command.c_str());
    unsigned long size = 0;
    const char* text = entries.output(session_, &size);
    RunRecords records;
    // This count is the module's own figure; the other three are tallied from the outcomes below.
    records.counts.listed = entries.listed(session_);
    unsigned long count = 0;
    const UnZipOutcome* outcomes = entries.outcomes(session_, &count);
    records.members.reserve(count);
    for (unsigned long i = 0; i < count; ++i) {
        const UnZipOutcome& outcome = outcomes[i];
        const MemberOutcome::Kind kind = kindOf(outcome.kind);
        ++countOf(records.counts, kind);
        records.members.push_back({kind, outcome.path ? outcome.path : "",
                                   outcome.reason ? outcome.reason : "",
                                   outcome.line ? outcome.line : ""});
    }
    if (const char* reason = entries.reason(session_); reason != nullptr) {
        records.reason = reason;
    }
    // The length comes from the module, so the text may contain null bytes. When text is null the
    // size is dropped too, as reading that many bytes from "" would run past its end.
    return {status, std::string(text != nullptr ? text : "", text != nullptr ? size : 0),
            std::move(records)};
}

ArchiverRun ZipModuleBinding::runOldWay(const std::string& command) const {
    const bool wholeOutputKept = lastOutputSize_ != nullptr && copyLastOutput_ != nullptr;
    std::string buffer(wholeOutputKept ? firstBufferSize : singleBufferSize, '\0');
    ArchiverRun run;
    run.result = unZip_(command.c_str(), buffer.data(), buffer.size());
    if (!wholeOutputKept) {
        // Here the text's length is known only by its terminator; strnlen() stops at the buffer's
        // end if there is none.
        buffer.resize(strnlen(buffer.data(), buffer.size()));
        run.output = std::move(buffer);
        return run;
    }
    const unsigned long size = lastOutputSize_();
    // The size leaves out the terminator, so it must be smaller than the buffer: 65535 fits in
    // 65536 bytes, while 65536 needs a buffer of 65537. The longer text is copied from what the
    // module kept, without running the command twice.
    if (size >= buffer.size()) {
        buffer.assign(size + 1, '\0');
        copyLastOutput_(buffer.data(), buffer.size());
    }
    buffer.resize(size);
    run.output = std::move(buffer);
    return run;
}

} // namespace kiri::app
