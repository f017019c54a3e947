#pragma once

#include "app/ArchiverLibrary.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The module's session handle (unzip/UnzipModule.h); its header is the
// binding's own business.
struct UnZipSession;

namespace kiri::app {

// The ZIP module (libkiri-unzip.so), bound by name at start-up and released
// when the binding goes away. The module is optional: when it cannot be
// loaded, or has no UnZip entry, ZIP stays absent for the whole run and
// every ZIP command fails with the reason.
//
// Binding: the first directory of `Search::directories` holding the module
// file that loads decides; when none has it, the dynamic loader's standard
// search path is asked for it by name. A module of UNZIP_SESSION_VERSION or
// later with every session entry is bound through one session, opened here
// with the start-up modes (background 0, then cursor 1) and closed with the
// binding; its runs carry records. An older one is bound the old way, by
// UnZip and its copied text alone: a version of 60 or more gets the
// start-up modes through the module's own setters, an older one no mode
// call.
class ZipModuleBinding {
public:
    static constexpr const char* moduleFileName = "libkiri-unzip.so";

    struct Search {
        std::vector<std::filesystem::path> directories;
        bool standardSearchPath = true;

        // Where the program looks: its own library directories (installed:
        // <prefix>/lib/kiri and <prefix>/lib beside <prefix>/bin; build
        // tree: build/lib beside build/bin, and the build's module
        // directory), then the standard search path.
        static Search forProgram();
    };

    explicit ZipModuleBinding(const Search& search);
    ~ZipModuleBinding();
    ZipModuleBinding(const ZipModuleBinding&) = delete;
    ZipModuleBinding& operator=(const ZipModuleBinding&) = delete;

    bool available() const { return unZip_ != nullptr; }
    // 0 when the module has no UnZipGetVersion or is absent.
    unsigned version() const { return version_; }
    // Whether runs go through a session and carry records.
    bool sessions() const { return session_ != nullptr; }
    // The file that was loaded (the bare name when the standard path found it).
    const std::string& loadedFrom() const { return loadedFrom_; }
    // Why the module is absent (empty when it is available).
    const std::string& absentReason() const { return absentReason_; }

    // One run; returns the whole output however long it is.
    ArchiverRun run(const std::string& command) const;

private:
    using GetVersion = unsigned short (*)();
    using SetMode = void (*)(int);
    using UnZipEntry = int (*)(const char*, char*, unsigned long);
    using GetLastOutputSize = unsigned long (*)();
    using CopyLastOutput = unsigned long (*)(char*, unsigned long);

    // The session entries, of the types the module's header gives them.
    struct SessionEntries;

    bool load(const Search& search);
    void bindEntries();
    // Opens the session when the module has them; false for an older one.
    bool openSession();
    ArchiverRun runInSession(const std::string& command) const;
    ArchiverRun runOldWay(const std::string& command) const;

    void* handle_ = nullptr;
    UnZipEntry unZip_ = nullptr;
    GetLastOutputSize lastOutputSize_ = nullptr;
    CopyLastOutput copyLastOutput_ = nullptr;
    std::unique_ptr<SessionEntries> sessionEntries_;
    UnZipSession* session_ = nullptr;
    mutable std::mutex sessionMutex_; // a session runs one command at a time
    unsigned version_ = 0;
    std::string loadedFrom_;
    std::string absentReason_;
};

} // namespace kiri::app
