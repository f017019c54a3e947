#pragma once

#include "lha/command/CommandExecutor.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace kiri::lha {

class Archive;

// The name tables of the archive a session's commands used last: k commands
// on one unchanged archive build them once, and after an append only the
// new members are added to them. Safe to use from several threads.
class KeptNames {
public:
    // `archive` with its name tables: the kept ones when they are its own,
    // extended when it grew from theirs by an append, or made now.
    OpenedArchive namesFor(std::shared_ptr<const Archive> archive);
    void forget();
    // How often the tables were made anew.
    std::uint64_t loads() const { return loads_; }

private:
    std::mutex mutex_;
    OpenedArchive last_;
    std::atomic<std::uint64_t> loads_{0};
};

} // namespace kiri::lha
