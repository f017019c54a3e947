/*
 * Owns one KeptArchive for the session's lifetime and reads its open count under runMutex_.
 */
#include "unzip/Session.h"

#include "unzip/KeptArchive.h"

namespace kiri::unzip {

Session::Session() : kept_(std::make_unique<KeptArchive>()) {
}

Session::~Session() = default;

std::uint64_t Session::archiveOpenCount() {
    std::lock_guard lock(runMutex_);
    return kept_->opens();
}

} // namespace kiri::unzip
